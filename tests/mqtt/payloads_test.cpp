// Topic names and the messages' bodies, without a broker.
#include "mqtt/payloads.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "samples.h"
#include "settings/mqtt_settings.h"
#include "test_env.h"

namespace kaldo::testing {
namespace {

using mqtt::Topics;

// The computer's zone for one test, put back afterwards.
class Zone {
 public:
  // Changing TZ is not enough by itself: tzset makes the C library read it again before local
  // times are worked out.
  explicit Zone(const char* tz) {
    tz_.set(tz);
    tzset();
  }
  // This body runs before tz_ is destroyed, so the old value is set by hand first and tzset then
  // picks it up.
  ~Zone() {
    tz_.set(old_);
    tzset();
  }

 private:
  ScopedEnv tz_{"TZ"};
  // Read while the members are initialised, before the constructor's body changes TZ, so it holds
  // the outer value. In a nested Zone that is the enclosing one's zone, and destruction in reverse
  // order unwinds both.
  std::optional<std::string> old_ = get_env("TZ");
};

TEST(MqttTopicNames, WildcardsSpacesAndTheBrokersOwnTopicsAreRefused) {
  // The same text is judged twice: a prefix may hold several levels joined by slashes, a level is
  // a single one. So a space is refused in a prefix but allowed in a level.
  struct Case {
    const char* text;
    TopicNameFault as_prefix;
    TopicNameFault as_level;
  };
  // Rows with two faults fix the order: "a/#" as a level is named for its slash, not its wildcard.
  // As prefixes, "/a", "a/" and "a//b" each split into parts of which one is empty.
  const Case cases[] = {
      {"kaldo8", TopicNameFault::none, TopicNameFault::none},
      {"acme/cold", TopicNameFault::none, TopicNameFault::slash},
      {"Chłodnia 3", TopicNameFault::space, TopicNameFault::none},
      {"", TopicNameFault::empty, TopicNameFault::empty},
      {"a/#", TopicNameFault::wildcard, TopicNameFault::slash},
      {"#", TopicNameFault::wildcard, TopicNameFault::wildcard},
      {"a+b", TopicNameFault::wildcard, TopicNameFault::wildcard},
      {"a//b", TopicNameFault::empty, TopicNameFault::slash},
      {"/a", TopicNameFault::empty, TopicNameFault::slash},
      {"a/", TopicNameFault::empty, TopicNameFault::slash},
      {"$SYS", TopicNameFault::dollar, TopicNameFault::dollar},
      {"a\tb", TopicNameFault::control, TopicNameFault::control},
      {"a\nb", TopicNameFault::control, TopicNameFault::control},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(topic_prefix_fault(c.text), c.as_prefix);
    EXPECT_EQ(topic_level_fault(c.text), c.as_level);
  }
  // The limit of 100 is inclusive, and 101 is too long for a level and a prefix alike.
  EXPECT_EQ(topic_level_fault(std::string(100, 'x')), TopicNameFault::none);
  EXPECT_EQ(topic_level_fault(std::string(101, 'x')), TopicNameFault::too_long);
  EXPECT_EQ(topic_prefix_fault(std::string(101, 'x')), TopicNameFault::too_long);
}

TEST(MqttTopicNames, BrokerAddresses) {
  MqttSettings s;
  s.host = "broker.local";
  EXPECT_EQ(broker_uri(s), "mqtt://broker.local:1883");
  s.tls = true;
  s.port = 8883;
  s.host = "::1";
  // An IPv6 address goes in brackets, since its own colons could not be told from the one before
  // the port.
  EXPECT_EQ(broker_uri(s), "mqtts://[::1]:8883");
  const Topics t("acme/cold", "North", "room 2");
  EXPECT_EQ(t.reading(), "acme/cold/North/room 2/reading");
  // Probes are passed counting from 0 and appear in the topic counting from 1. The space in the
  // last level is kept as it is.
  EXPECT_EQ(t.probe(0), "acme/cold/North/room 2/probe/1");
  EXPECT_EQ(t.probe(7), "acme/cold/North/room 2/probe/8");
}

TEST(MqttTimes, CarryTheOffsetOfTheirOwnMomentAcrossSummerTime) {
  const Zone zone("Europe/Warsaw");
  // The fraction 999999 is cut off, not rounded up, so the second stays 05.
  EXPECT_EQ(mqtt::iso_time_with_offset(make_local(2026, 1, 15, 8, 30, 5, 999999)),
            "2026-01-15T08:30:05+01:00");
  EXPECT_EQ(mqtt::iso_time_with_offset(make_local(2026, 7, 15, 23, 59, 59)),
            "2026-07-15T23:59:59+02:00");
  // Either side of the spring change (02:00 -> 03:00 on 29 March 2026).
  EXPECT_EQ(mqtt::iso_time_with_offset(make_local(2026, 3, 29, 1, 59, 59)),
            "2026-03-29T01:59:59+01:00");
  // One second after the time above, 00:59:59 UTC becoming 01:00:00 UTC, though the local clock
  // jumps an hour. An offset taken from the current date would get one of the two wrong.
  EXPECT_EQ(mqtt::iso_time_with_offset(make_local(2026, 3, 29, 3, 0, 0)),
            "2026-03-29T03:00:00+02:00");
  // Minus three and a half hours tests the sign and the minutes together: rounding the hours down
  // to -4 and adding 30 minutes would print -04:30.
  const Zone west("America/St_Johns");  // a zone half an hour off, west of UTC
  EXPECT_EQ(mqtt::iso_time_with_offset(make_local(2026, 1, 15, 8, 0, 0)),
            "2026-01-15T08:00:00-03:30");
}

TEST(MqttMessages, AReadingHoldsEveryProbeAsTheDayFileDoes) {
  const Zone zone("UTC");
  // The lists run in parallel by probe: temperature, present, valid, status. Index 1 has no
  // reading and is absent, while index 2 is present with a value but not valid, so the two flags
  // cannot be swapped unnoticed.
  const Sample row = sample_of(make_local(2026, 2, 3, 4, 5, 6), "KALDO8", "/dev/ttyUSB0",
                               {23.456, std::nullopt, -0.004, 100.0, 5.0, 5.0, 5.0, 5.0},
                               {true, false, true, true, true, true, true, true},
                               {true, false, false, true, true, true, true, true},
                               {"OK", "BRAK SONDY", "BŁĄD ODCZYTU", "ALARM GÓRNY", "ALARM DOLNY",
                                "", "obcy \"tekst\"", "OK"});
  const std::string text = mqtt::reading_json(row, true);
  const auto j = nlohmann::json::parse(text);
  EXPECT_EQ(j["time"], "2026-02-03T04:05:06+00:00");
  EXPECT_EQ(j["replay"], true);
  ASSERT_EQ(j["probes"].size(), 8u);
  // Two decimals as written to the file; an absent reading is null.
  EXPECT_NE(text.find("\"temperature\":23.46,"), std::string::npos);
  // Looked for in the raw text because parsing turns 100.00 into a plain number and loses the two
  // decimals.
  EXPECT_NE(text.find("\"temperature\":100.00,"), std::string::npos);
  EXPECT_TRUE(j["probes"][1]["temperature"].is_null());
  EXPECT_EQ(j["probes"][1]["present"], false);
  EXPECT_EQ(j["probes"][2]["valid"], false);
  EXPECT_EQ(j["probes"][2]["status"], "BŁĄD ODCZYTU");
  EXPECT_EQ(j["probes"][3]["status"], "ALARM GÓRNY");
  EXPECT_EQ(j["probes"][5]["status"], "");
  EXPECT_EQ(j["probes"][6]["status"], "obcy \"tekst\"");
  EXPECT_EQ(j["probes"][7]["probe"], "S8");

  const auto p = nlohmann::json::parse(mqtt::probe_json(row, 1));
  EXPECT_EQ(p["probe"], "S2");
  EXPECT_TRUE(p["temperature"].is_null());
  EXPECT_EQ(p["status"], "BRAK SONDY");
}

TEST(MqttMessages, AnEventKeepsItsFileKindWhateverItIs) {
  const Zone zone("UTC");
  // The backslash, quotes and tab have to be escaped in the JSON; comparing the description after
  // parsing shows they come back unchanged.
  AlarmRow row{
      make_local(2026, 2, 3, 4, 5, 6), "S4", "ZDARZENIE_Z_PRZYSZLOSCI", std::nullopt, -18.5,
      "opis \\ z \"cudzysłowem\"\tTAB"};
  const auto j = nlohmann::json::parse(mqtt::event_json(row, false));
  EXPECT_EQ(j["type"], "ZDARZENIE_Z_PRZYSZLOSCI");
  EXPECT_TRUE(j["temperature"].is_null());
  EXPECT_EQ(j["threshold"], -18.5);
  EXPECT_EQ(j["description"], row.description);
  EXPECT_EQ(j["replay"], false);
}

TEST(MqttMessages, DiscoveryIdsAreSafeForHomeAssistantAndPointAtTheProbesTopics) {
  const Topics t("kaldo8", "Chłodnia Północ", "room 2");
  const auto d = mqtt::discovery(t, "Chłodnia Północ", "room 2", 2);
  // Drops the last level of the topic, leaving the prefix and the ids that are made from the site
  // and logger names.
  const auto node = d.topic.substr(0, d.topic.rfind('/'));
  // Searching backwards from position 0 can match just at the start, so this is a "starts with"
  // check.
  EXPECT_EQ(d.topic.rfind("homeassistant/sensor/", 0), 0u);
  // Both names hold characters outside this set, such as the space and the Polish letters, so they
  // must have been replaced on the way into the ids.
  for (const char c : node.substr(std::string("homeassistant/sensor/").size()))
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/')
        << node;
  const auto j = nlohmann::json::parse(d.body);
  // The body, unlike the ids, must carry the topic exactly as the probe's state is published on,
  // or the sensor would listen where nothing arrives.
  EXPECT_EQ(j["state_topic"], t.probe(2));
  EXPECT_EQ(j["availability_topic"], t.availability());
  EXPECT_EQ(j["device_class"], "temperature");
  EXPECT_EQ(j["unit_of_measurement"], "°C");
  EXPECT_EQ(j["name"], "S3");
}

}  // namespace
}  // namespace kaldo::testing
