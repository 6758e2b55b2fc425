// Helpers shared by the storage tests: samples as text and the files' headers.
#pragma once

#include <charconv>
#include <ostream>
#include <string>

#include "model/sample.h"

namespace kaldo {

namespace test {

// A sample as one line: time, model, port, then each probe that holds
// anything as S<n>=temperature/present/valid/status.
inline std::string show(const Sample& s) {
  std::string out = format_date_time(s.timestamp) + "|";
  out += s.model();
  out += "|";
  out += s.port();
  for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PROBES); ++i) {
    const auto t = s.temperature_at(i);
    if (!t && !s.present_at(i) && !s.valid_at(i) && s.status_text(i).empty()) continue;
    char num[32] = "-";
    if (t) *std::to_chars(num, num + sizeof num - 1, *t).ptr = '\0';
    out += "|S" + std::to_string(i + 1) + "=" + num + "/" + (s.present_at(i) ? "1" : "0") + "/" +
           (s.valid_at(i) ? "1" : "0") + "/";
    out += s.status_text(i);
  }
  return out;
}

inline const std::string BOM = "\xEF\xBB\xBF";

inline const std::string DATA_HEADER =
    "Data;Czas;Model;Port;S1_C;S1_Present;S1_Valid;S1_Status;S2_C;S2_Present;S2_Valid;S2_Status;"
    "S3_C;S3_Present;S3_Valid;S3_Status;S4_C;S4_Present;S4_Valid;S4_Status;S5_C;S5_Present;"
    "S5_Valid;S5_Status;S6_C;S6_Present;S6_Valid;S6_Status;S7_C;S7_Present;S7_Valid;S7_Status;"
    "S8_C;S8_Present;S8_Valid;S8_Status\n";

inline const std::string ALARM_HEADER = "Data;Czas;Sonda;Typ;Temperatura_C;Prog_C;Opis\n";

}  // namespace test

// Readable failures in GoogleTest.
inline void PrintTo(const Sample& s, std::ostream* os) { *os << test::show(s); }

}  // namespace kaldo
