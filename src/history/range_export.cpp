/*
 * Builds the whole CSV text in one string: a heading, then a line per sample, with the same number
 * of fields in both. Names and headings pass through append_field because they may contain the
 * separator; dates and temperatures are written directly.
 */
#include "history/range_export.h"

#include <algorithm>

#include "common/utf8_text.h"
#include "history/period_figures.h"
#include "history/report_data.h"
#include "i18n/i18n.h"
#include "model/temperature_text.h"

namespace kaldo {

namespace {

// Quotes a field only when it needs it, doubling inner quotes: with ";" as separator, A;"1"
// becomes "A;""1""".
void append_field(std::string& out, std::string_view field, char separator) {
  if (field.find_first_of(std::string{separator, '"', '\n', '\r'}) == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string readings_csv(std::span<const Sample> samples, CsvForm form, std::string_view language,
                         std::span<const std::string> names) {
  const char separator = form == CsvForm::semicolon_comma ? ';' : ',';
  std::string out(UTF8_BOM);
  out.reserve(samples.size() * (20 + 7 * MAX_PROBES) + 200);
  append_field(out, tr(language, "report_date_time"), separator);
  for (int p = 0; p < MAX_PROBES; ++p) {
    out += separator;
    const auto index = static_cast<std::size_t>(p);
    append_field(out, (index < names.size() ? names[index] : probe_label({}, p)) + " [°C]",
                 separator);
  }
  out += '\n';
  for (const Sample& s : samples) {
    out += format_date_time(s.timestamp);
    for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
      out += separator;
      // The separator is already written, so a skipped reading leaves an empty field and later
      // columns stay in place.
      if (!reading_counts(s, p)) continue;
      std::string text = temperature_file_text(s.temperature_at(p));
      // Without this the decimal comma would split the number into two fields.
      if (form == CsvForm::comma_point) std::replace(text.begin(), text.end(), ',', '.');
      out += text;
    }
    out += '\n';
  }
  return out;
}

}  // namespace kaldo
