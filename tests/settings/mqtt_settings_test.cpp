// The "mqtt" object and "site_name" of settings.json: each member falls back
// on its own, older files load with everything off, and a save reads back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "settings/settings.h"
#include "settings_env.h"

namespace kaldo {
namespace {

using testing::read_bytes;
using testing::write_bytes;

class MqttSettingsFile : public testing::SettingsEnvTest {};

// A file whose mqtt members all differ from the defaults.
std::string with_mqtt(const std::string& members) {
  return R"({"language": "EN", "site_name": "Chłodnia Północ", "mqtt": {"enabled": true,
    "host": "broker.example", "port": 8884, "tls": true, "ca_file": "C:\\ca.pem",
    "client_cert": "c.pem", "client_key": "k.pem", "user": "logger7",
    "topic_prefix": "acme/cold", "logger_name": "room 7", "protocol": "5",
    "ha_discovery": true)" +
         (members.empty() ? "" : ", " + members) + "}}";
}

MqttSettings all_set() {
  MqttSettings m;
  m.enabled = true;
  m.host = "broker.example";
  m.port = 8884;
  m.tls = true;
  m.ca_file = "C:\\ca.pem";
  m.client_cert = "c.pem";
  m.client_key = "k.pem";
  m.user = "logger7";
  m.topic_prefix = "acme/cold";
  m.logger_name = "room 7";
  m.protocol = 5;
  m.ha_discovery = true;
  return m;
}

TEST_F(MqttSettingsFile, EachMemberFallsBackOnItsOwn) {
  const MqttSettings defaults;
  struct Case {
    std::string members;
    std::function<void(MqttSettings&)> change;
  };
  const Case cases[] = {
      {"", [](MqttSettings&) {}},
      // The later member wins in JSON; each of these replaces one of above.
      {R"("port": 0)", [](MqttSettings& m) { m.port = 8883; }},
      {R"("port": 65536)", [](MqttSettings& m) { m.port = 8883; }},
      {R"("port": "1883")", [](MqttSettings& m) { m.port = 8883; }},
      {R"("port": 1.5)", [](MqttSettings& m) { m.port = 8883; }},
      {R"("tls": false, "port": null)", [](MqttSettings& m) { m.tls = false, m.port = 1883; }},
      {R"("topic_prefix": "acme/#")",
       [&](MqttSettings& m) { m.topic_prefix = defaults.topic_prefix; }},
      {R"("topic_prefix": "a b")",
       [&](MqttSettings& m) { m.topic_prefix = defaults.topic_prefix; }},
      {R"("topic_prefix": "$SYS")",
       [&](MqttSettings& m) { m.topic_prefix = defaults.topic_prefix; }},
      {R"("logger_name": "a/b")", [&](MqttSettings& m) { m.logger_name = defaults.logger_name; }},
      {R"("logger_name": "+")", [&](MqttSettings& m) { m.logger_name = defaults.logger_name; }},
      {R"("protocol": 5)", [](MqttSettings& m) { m.protocol = 4; }},
      {R"("protocol": "3.1.1")", [](MqttSettings& m) { m.protocol = 4; }},
      {R"("enabled": "yes")", [](MqttSettings& m) { m.enabled = false; }},
      {R"("host": 12)", [](MqttSettings& m) { m.host = ""; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    write_bytes(settings_file(), with_mqtt(c.members));
    MqttSettings want = all_set();
    c.change(want);
    const AppSettings s = load_settings();
    EXPECT_EQ(s.mqtt, want);
    EXPECT_EQ(s.site_name, "Chłodnia Północ");
    EXPECT_EQ(s.language, "EN");  // the rest of the file stands
  }
}

TEST_F(MqttSettingsFile, AFileWithoutThemHasPublishingOff) {
  for (const char* text :
       {R"({"language": "EN"})", R"({"language": "EN", "mqtt": [], "site_name": 5})",
        R"({"language": "EN", "mqtt": "on"})"}) {
    SCOPED_TRACE(text);
    write_bytes(settings_file(), text);
    const AppSettings s = load_settings();
    EXPECT_EQ(s.mqtt, MqttSettings{});
    EXPECT_FALSE(s.mqtt.enabled);
    EXPECT_EQ(s.site_name, "");
    EXPECT_EQ(s.language, "EN");
  }
}

TEST_F(MqttSettingsFile, ASaveReadsBackAndHoldsNoPassword) {
  AppSettings s = AppSettings::defaults();
  s.site_name = "Magazyn \"A\"";
  s.mqtt = all_set();
  save_settings(s);
  EXPECT_EQ(load_settings(), s);
  const std::string text = read_bytes(settings_file());
  EXPECT_EQ(text.find("password"), std::string::npos);
  EXPECT_NE(text.find("\"protocol\": \"5\""), std::string::npos);
}

}  // namespace
}  // namespace kaldo
