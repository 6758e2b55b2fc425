// The lines kaldo8_probe prints for each kind of event.
#include "probe/event_json.h"

#include <gtest/gtest.h>

namespace kaldo::probe {
namespace {

TEST(EventJson, EveryKindHasItsShape) {
  auto device = std::make_shared<const DeviceInfo>(
      DeviceInfo{"KALDO8", "K8-8T", "1.4.0", "B", "1.0", 2, 8, "/dev/ttyUSB0"});
  StateSnapshot snapshot;
  snapshot.timestamp = make_local(2026, 1, 31, 14, 5, 0, 123456);
  snapshot.temperatures = {21.5, std::nullopt, -12.34, 0, 1, 2, 3, 4};
  snapshot.valid = {true, false, true, true, true, true, true, true};
  snapshot.present = {true, true, false, true, true, true, true, true};
  snapshot.device = device;

  struct Case {
    Event event;
    const char* line;
  };
  const Case cases[] = {
      {{"searching", std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyACM1"}},
       R"({"event":"searching","ports":["/dev/ttyUSB0","/dev/ttyACM1"]})"},
      {{"searching", std::vector<std::string>{}}, R"({"event":"searching","ports":[]})"},
      {{"not_found", {}}, R"({"event":"not_found"})"},
      {{"connected", device},
       R"({"event":"connected","device":{"model":"KALDO8","model_code":"K8-8T","firmware":"1.4.0",)"
       R"("hardware":"B","protocol":"1.0","role":2,"temp_count":8,"port":"/dev/ttyUSB0"}})"},
      {{"sample", snapshot},
       R"({"event":"sample","timestamp":"2026-01-31T14:05:00.123456",)"
       R"("temperatures":[21.5,null,-12.34,0.0,1.0,2.0,3.0,4.0],)"
       R"("valid":[true,false,true,true,true,true,true,true],)"
       R"("present":[true,true,false,true,true,true,true,true],"port":"/dev/ttyUSB0"})"},
      {{"poll_warning", 2}, R"({"event":"poll_warning","count":2})"},
      {{"debug_error", std::string("read /dev/ttyUSB0: błąd 5")},
       R"({"event":"debug_error","message":"read /dev/ttyUSB0: błąd 5"})"},
      {{"disconnected", std::string("Logowanie zatrzymane")},
       R"({"event":"disconnected","reason":"Logowanie zatrzymane"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event.kind);
    EXPECT_EQ(json_line(event_to_json(c.event)), c.line);
  }
}

TEST(EventJson, TextThatIsNotUtf8IsReplacedNotThrown) {
  const Event event{"debug_error", std::string("bad \xFF byte")};
  EXPECT_EQ(json_line(event_to_json(event)),
            "{\"event\":\"debug_error\",\"message\":\"bad \xEF\xBF\xBD byte\"}");
}

}  // namespace
}  // namespace kaldo::probe
