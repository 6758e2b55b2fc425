/*
 * Turns a report into the bytes of a workbook through libxlsxwriter; a build without KALDO_XLSX
 * answers that it cannot and throws when asked to. The library writes to a file, so range_xlsx
 * fills one under a fresh temporary name, closes it, reads it back and leaves its deletion to a
 * guard object. The three sheets are filled one after another, each from its heading row down.
 * Closing has to come before reading, because the library puts the file together only then.
 */
#include "report/xlsx_export.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "common/file_error.h"
#include "i18n/i18n.h"
#include "model/alarm_kind.h"

#ifdef KALDO_XLSX
#include <xlsxwriter.h>
#endif

namespace kaldo {

#ifndef KALDO_XLSX

bool xlsx_available() { return false; }

// Defined in this build too, so callers link either way. No file is involved, so the error carries
// "xlsx" in place of a path.
std::string range_xlsx(const ReportData&, std::string_view) {
  throw FileError(std::make_error_code(std::errc::function_not_supported),
                  std::filesystem::path("xlsx"));
}

#else

namespace {

// Splits the time into the fields the library wants, with no time zone conversion. Fractions of a
// second are dropped: 14:05:09.750 gives 14, 5 and 9.0.
lxw_datetime datetime_of(LocalTime t) {
  using namespace std::chrono;
  // Rounding down, not towards zero, keeps the time of day from going negative for times before
  // 1970.
  const auto day = floor<days>(t);
  const year_month_day date{day};
  const hh_mm_ss<microseconds> time{t - day};
  return {static_cast<int>(date.year()),
          static_cast<int>(unsigned(date.month())),
          static_cast<int>(unsigned(date.day())),
          static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()),
          static_cast<double>(time.seconds().count())};
}

// A sheet name Excel takes: at most 31 characters, none of []:*?/\.
std::string sheet_name(std::string name) {
  // Each forbidden character becomes one space, so "Min/Max" turns into "Min Max" and the length
  // stays the same.
  for (char& c : name)
    if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = ' ';
  return name.substr(0, 31);
}

// Owns the library's workbook. The normal path ends in close, which reports errors; the destructor
// serves the path where an exception leaves the sheets half filled.
class Workbook {
 public:
  explicit Workbook(const std::filesystem::path& file) : file_(file) {
    lxw_workbook_options options{};
    // In this mode a row is flushed as soon as a later one is begun, so every sheet must be
    // written in rising row order; a cell added to an earlier row would be lost.
    options.constant_memory = LXW_TRUE;  // a month of rows never held whole
    workbook_ = workbook_new_opt(file.string().c_str(), &options);
    if (!workbook_) throw FileError(std::make_error_code(std::errc::io_error), file);
  }
  // The result is dropped, since a destructor that throws during unwinding would end the program.
  ~Workbook() {
    if (workbook_) workbook_close(workbook_);
  }
  lxw_workbook* get() const { return workbook_; }
  // The workbook owns the format and frees it on closing, so the pointer must not be used after
  // that. A null number_format leaves the general format.
  lxw_format* format(const char* number_format, bool bold = false) const {
    lxw_format* f = workbook_add_format(workbook_);
    if (number_format) format_set_num_format(f, number_format);
    if (bold) format_set_bold(f);
    return f;
  }
  void close() {
    const lxw_error error = workbook_close(workbook_);
    // workbook_close frees the workbook even when it fails, so the pointer is cleared before the
    // throw; otherwise the destructor would close it a second time.
    workbook_ = nullptr;
    if (error != LXW_NO_ERROR) throw FileError(std::make_error_code(std::errc::io_error), file_);
  }

 private:
  std::filesystem::path file_;
  lxw_workbook* workbook_ = nullptr;
};

// The random number is drawn once per process and keeps processes apart; the atomic counter keeps
// calls apart, also on several threads.
std::filesystem::path scratch_file() {
  static std::atomic<int> counter = 0;
  static const unsigned run = std::random_device{}();
  return std::filesystem::temp_directory_path() /
         ("kaldo_export_" + std::to_string(run) + "_" + std::to_string(++counter) + ".xlsx");
}

}  // namespace

bool xlsx_available() { return true; }

std::string range_xlsx(const ReportData& report, std::string_view language) {
  const auto t = [&](std::string_view key) { return tr(language, key); };
  const std::filesystem::path file = scratch_file();
  // Declared before the workbook and the input stream, so it is destroyed after both and deletes a
  // file that is no longer open. The error_code overload keeps the destructor from throwing.
  struct Remove {
    std::filesystem::path path;
    ~Remove() {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  } remove{file};
  {
    Workbook book(file);
    lxw_format* bold = book.format(nullptr, true);
    lxw_format* when = book.format("yyyy-mm-dd hh:mm:ss");
    lxw_format* celsius = book.format("0.00");
    // The brackets let hours run past a day: 26 hours show as 26:00:00, where plain h would show
    // 2:00:00.
    lxw_format* span = book.format("[h]:mm:ss");

    lxw_worksheet* readings =
        workbook_add_worksheet(book.get(), sheet_name(t("report_sheet_readings")).c_str());
    worksheet_set_column(readings, 0, 0, 20, nullptr);
    worksheet_freeze_panes(readings, 1, 1);  // headings and times stay in view
    worksheet_write_string(readings, 0, 0, t("report_date_time").c_str(), bold);
    for (int p = 0; p < MAX_PROBES; ++p)
      worksheet_write_string(readings, 0, static_cast<lxw_col_t>(p + 1),
                             (report.probe_names[static_cast<std::size_t>(p)] + " [°C]").c_str(),
                             bold);
    lxw_row_t row = 1;
    for (const Sample& s : report.samples) {
      lxw_datetime dt = datetime_of(s.timestamp);
      worksheet_write_datetime(readings, row, 0, &dt, when);
      for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
        // A reading that does not count leaves its cell empty, so it cannot pass for a zero. The
        // dereference relies on this check having ruled out a missing temperature.
        if (reading_counts(s, p))
          worksheet_write_number(readings, row, static_cast<lxw_col_t>(p + 1), *s.temperature_at(p),
                                 celsius);
      }
      ++row;
    }

    lxw_worksheet* stats =
        workbook_add_worksheet(book.get(), sheet_name(t("report_sheet_statistics")).c_str());
    worksheet_set_column(stats, 0, 0, 26, nullptr);
    worksheet_set_column(stats, 1, MAX_PROBES, 19, nullptr);
    worksheet_write_string(stats, 0, 0, t("probe").c_str(), bold);
    for (int p = 0; p < MAX_PROBES; ++p)
      worksheet_write_string(stats, 0, static_cast<lxw_col_t>(p + 1),
                             report.probe_names[static_cast<std::size_t>(p)].c_str(), bold);
    const auto& probes = report.figures.probes;
    lxw_row_t r = 1;
    // Writes one row: the label, then one cell per probe through write, then the step to the next
    // row. number and moment capture r by reference, so they must be called from within measure to
    // hit the right row; history_min lands in row 1, report_min_time in row 2.
    const auto measure = [&](std::string_view key, const auto& write) {
      worksheet_write_string(stats, r, 0, t(key).c_str(), nullptr);
      for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p)
        write(probes[p], static_cast<lxw_col_t>(p + 1));
      ++r;
    };
    // An empty value leaves the cell blank, while a real zero is written as 0.
    const auto number = [&](lxw_col_t c, std::optional<double> v, lxw_format* f) {
      if (v) worksheet_write_number(stats, r, c, *v, f);
    };
    const auto moment = [&](lxw_col_t c, const std::optional<Extreme>& e) {
      if (!e) return;
      lxw_datetime dt = datetime_of(e->time);
      worksheet_write_datetime(stats, r, c, &dt, when);
    };
    measure("history_min", [&](const ProbeFigures& f, lxw_col_t c) {
      number(c, f.min ? std::optional(f.min->value) : std::nullopt, celsius);
    });
    measure("report_min_time", [&](const ProbeFigures& f, lxw_col_t c) { moment(c, f.min); });
    measure("history_max", [&](const ProbeFigures& f, lxw_col_t c) {
      number(c, f.max ? std::optional(f.max->value) : std::nullopt, celsius);
    });
    measure("report_max_time", [&](const ProbeFigures& f, lxw_col_t c) { moment(c, f.max); });
    measure("history_mean",
            [&](const ProbeFigures& f, lxw_col_t c) { number(c, f.mean, celsius); });
    measure("report_mkt", [&](const ProbeFigures& f, lxw_col_t c) { number(c, f.mkt, celsius); });
    measure("history_readings",
            [&](const ProbeFigures& f, lxw_col_t c) { number(c, f.readings, nullptr); });
    // Durations as days, shown as hours, minutes and seconds.
    const auto days = [](double seconds) { return std::optional(seconds / 86400.0); };
    // 5400 seconds become 0.0625 of a day, which the span format shows as 1:30:00.
    measure("report_in_range",
            [&](const ProbeFigures& f, lxw_col_t c) { number(c, days(f.in_range_seconds), span); });
    measure("report_above",
            [&](const ProbeFigures& f, lxw_col_t c) { number(c, days(f.above_seconds), span); });
    measure("report_below",
            [&](const ProbeFigures& f, lxw_col_t c) { number(c, days(f.below_seconds), span); });
    measure("report_excursions",
            [&](const ProbeFigures& f, lxw_col_t c) { number(c, f.excursions, nullptr); });
    measure("report_longest", [&](const ProbeFigures& f, lxw_col_t c) {
      if (f.longest) number(c, days(f.longest->seconds), span);
    });
    measure("history_no_data",
            [&](const ProbeFigures& f, lxw_col_t c) { number(c, days(f.no_data_seconds), span); });

    lxw_worksheet* alarms =
        workbook_add_worksheet(book.get(), sheet_name(t("report_sheet_alarms")).c_str());
    worksheet_set_column(alarms, 0, 0, 20, nullptr);
    worksheet_set_column(alarms, 2, 2, 30, nullptr);
    worksheet_set_column(alarms, 5, 5, 40, nullptr);
    const std::string headings[] = {t("time"),       t("probe"),     t("event"),
                                    t("chart_temp"), t("threshold"), t("report_description")};
    // The bound must match the number of headings, and their order the columns written for each
    // alarm below.
    for (int c = 0; c < 6; ++c)
      worksheet_write_string(alarms, 0, static_cast<lxw_col_t>(c), headings[c].c_str(), bold);
    lxw_row_t a = 1;
    for (const AlarmRow& row : report.alarms) {
      lxw_datetime dt = datetime_of(row.time);
      worksheet_write_datetime(alarms, a, 0, &dt, when);
      worksheet_write_string(alarms, a, 1, row.probe.c_str(), nullptr);
      // A kind that is not recognised is shown by its stored text, so the row still says what
      // happened.
      const std::optional<AlarmKind> kind = row.known_kind();
      worksheet_write_string(alarms, a, 2,
                             (kind ? t(alarm_catalogue_key(*kind)) : row.kind).c_str(), nullptr);
      if (row.temperature) worksheet_write_number(alarms, a, 3, *row.temperature, celsius);
      if (row.threshold) worksheet_write_number(alarms, a, 4, *row.threshold, celsius);
      worksheet_write_string(alarms, a, 5, row.description.c_str(), nullptr);
      ++a;
    }
    // Explicit, because only this call turns a failed write into an exception; the destructor
    // would swallow it.
    book.close();
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // A file that could not be opened has the fail bit set without the end bit; unchecked, it would
  // be returned as an empty workbook.
  if (!in.good() && !in.eof()) throw FileError(std::make_error_code(std::errc::io_error), file);
  return bytes;
}

#endif

}  // namespace kaldo
