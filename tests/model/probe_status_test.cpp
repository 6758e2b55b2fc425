// A probe status's two faces: the day file's text and the catalogue key.
#include "model/probe_status.h"

#include <gtest/gtest.h>

namespace kaldo {
namespace {

// Checks that each status in the table gives its day-file text and catalogue key, and that the
// text alone leads back to the same status.
constexpr auto NONE = ProbeStatus::none;
constexpr auto OK = ProbeStatus::ok;
constexpr auto HIGH = ProbeStatus::alarm_high;
constexpr auto LOW = ProbeStatus::alarm_low;
constexpr auto MISSING = ProbeStatus::missing;
constexpr auto READ_ERROR = ProbeStatus::read_error;

TEST(ProbeStatus, FileTextsAndCatalogueKeys) {
  const struct {
    ProbeStatus status;
    const char* text;
    const char* key;
  } cases[] = {{OK, "OK", "ok"},
               {MISSING, "BRAK SONDY", "missing_probe"},
               {READ_ERROR, "BŁĄD ODCZYTU", "read_error"},
               {HIGH, "ALARM GÓRNY", "alarm_high"},
               {LOW, "ALARM DOLNY", "alarm_low"},
               {NONE, "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(status_file_text(c.status), c.text);
    EXPECT_EQ(status_catalogue_key(c.status), c.key);
    EXPECT_EQ(status_from_file_text(c.text), c.status);
  }
  // Matching is exact: other case, a leading space, an unknown word or plain letters for Polish
  // ones give other, not none, which is what the empty text stands for.
  for (const char* foreign : {"ok", " OK", "ALARM X", "BLAD ODCZYTU"})
    EXPECT_EQ(status_from_file_text(foreign), ProbeStatus::other) << foreign;
}

}  // namespace
}  // namespace kaldo
