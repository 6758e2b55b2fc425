// The readings of a range as a CSV file that spreadsheets read as numbers and
// date-times, in either of the two forms locales expect. The day files keep
// their own form; this is a copy for a spreadsheet.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/sample.h"

namespace kaldo {

enum class CsvForm {
  semicolon_comma,  // ";" between fields, "23,45": as the day files, for comma locales
  comma_point,      // "," between fields, "23.45": for point locales
};

// UTF-8 with a byte-order mark, "\n" line ends. A heading row in `language`
// (the date and time, then each probe's name with "[°C]"), then one row per
// sample: "YYYY-MM-DD HH:MM:SS" and each probe's temperature with two
// decimals, empty where the probe is not present or its reading not valid.
// `names`: the probes' names as the report gives them ("S1".."S8" where missing).
std::string readings_csv(std::span<const Sample> samples, CsvForm form, std::string_view language,
                         std::span<const std::string> names = {});

}  // namespace kaldo
