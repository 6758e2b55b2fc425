// The lines kaldo8_probe prints for each kind of event.
#include "probe/event_json.h"

#include <gtest/gtest.h>

#include "readings.h"

namespace kaldo::probe {
namespace {

TEST(EventJson, EveryKindHasItsShape) {
  auto device = std::make_shared<const DeviceInfo>(
      DeviceInfo{"KALDO8", "K8-8T", "1.4.0", "B", "1.0", 2, 8, "/dev/ttyUSB0"});
  StateSnapshot snapshot;
  snapshot.timestamp = make_local(2026, 1, 31, 14, 5, 0, 123456);
  snapshot.readings = testing::readings_of({21.5, std::nullopt, -12.34, 0, 1, 2, 3, 4},
                                           {true, true, false, true, true, true, true, true},
                                           {true, false, true, true, true, true, true, true});
  snapshot.device = device;

  struct Case {
    Event event;
    const char* line;
  };
  const Case cases[] = {
      {Searching{{"/dev/ttyUSB0", "/dev/ttyACM1"}},
       R"({"event":"searching","ports":["/dev/ttyUSB0","/dev/ttyACM1"]})"},
      {Searching{}, R"({"event":"searching","ports":[]})"},
      {NotFound{}, R"({"event":"not_found"})"},
      {Connected{device},
       R"({"event":"connected","device":{"model":"KALDO8","model_code":"K8-8T","firmware":"1.4.0",)"
       R"("hardware":"B","protocol":"1.0","role":2,"temp_count":8,"port":"/dev/ttyUSB0"}})"},
      {Sampled{snapshot},
       R"({"event":"sample","timestamp":"2026-01-31T14:05:00.123456",)"
       R"("temperatures":[21.5,null,-12.34,0.0,1.0,2.0,3.0,4.0],)"
       R"("valid":[true,false,true,true,true,true,true,true],)"
       R"("present":[true,true,false,true,true,true,true,true],"port":"/dev/ttyUSB0"})"},
      {PollWarning{2}, R"({"event":"poll_warning","count":2})"},
      {DebugError{"read /dev/ttyUSB0: błąd 5"},
       R"({"event":"debug_error","message":"read /dev/ttyUSB0: błąd 5"})"},
      {Disconnected{"Logowanie zatrzymane"},
       R"({"event":"disconnected","reason":"Logowanie zatrzymane"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(event_kind(c.event)));
    EXPECT_EQ(json_line(event_to_json(c.event)), c.line);
  }
}

TEST(EventJson, TextThatIsNotUtf8IsReplacedNotThrown) {
  const Event event{DebugError{"bad \xFF byte"}};
  EXPECT_EQ(json_line(event_to_json(event)),
            "{\"event\":\"debug_error\",\"message\":\"bad \xEF\xBF\xBD byte\"}");
}

}  // namespace
}  // namespace kaldo::probe
