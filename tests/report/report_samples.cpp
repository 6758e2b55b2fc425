// Not a test: a day report and a month report of the test days, as PDF files
// to look at (pdftoppm turns them into pictures).
//   report_samples <folder> [language...]
#include <QGuiApplication>
#include <iostream>

#include "history/export_file.h"
#include "history/range_export.h"
#include "report/report_pdf.h"
#include "report/xlsx_export.h"
#include "report_files.h"

int main(int argc, char** argv) {
  using namespace kaldo;
  using namespace std::chrono;
  if (argc < 2) {
    std::cerr << "usage: report_samples <folder> [language...]\n";
    return 2;
  }
  QGuiApplication app(argc, argv);
  const std::filesystem::path folder = argv[1];
  const auto data = folder / "data";
  const LocalDate jan1{year{2026}, January, day{1}};
  for (int d = 0; d < 31; ++d)
    kaldo::testing::write_test_day(data, LocalDate{local_days{jan1} + days{d}});
  std::vector<std::string> languages;
  for (int i = 2; i < argc; ++i) languages.emplace_back(argv[i]);
  if (languages.empty()) languages = {"PL", "EN"};
  const LocalDate jan15{year{2026}, January, day{15}};
  const LocalDate jan31{year{2026}, January, day{31}};
  for (const std::string& language : languages) {
    for (const auto& [name, first, last] :
         {std::tuple{"day", jan15, jan15}, std::tuple{"month", jan1, jan31}}) {
      ReportData report =
          make_report_data(load_days(data, "KALDO8", first, last), LocalTime::max(),
                           kaldo::testing::test_thresholds(), kaldo::testing::test_heading());
      const QByteArray pdf = report_pdf(std::move(report), language);
      const auto path = folder / (std::string(name) + "_" + language + ".pdf");
      write_export_file(path,
                        std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
      std::cout << path.string() << "\n";
    }
  }
  // The day's export in each form, for spreadsheets to open.
  ReportData day =
      make_report_data(load_days(data, "KALDO8", jan15, jan15), LocalTime::max(),
                       kaldo::testing::test_thresholds(), kaldo::testing::test_heading());
  if (xlsx_available()) write_export_file(folder / "day.xlsx", range_xlsx(day, languages.front()));
  write_export_file(folder / "day_semicolon.csv",
                    readings_csv(day.samples, CsvForm::semicolon_comma, languages.front()));
  write_export_file(folder / "day_comma.csv",
                    readings_csv(day.samples, CsvForm::comma_point, languages.front()));
  return 0;
}
