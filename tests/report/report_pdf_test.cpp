// The PDF report read back as a reader would: its text through pdftotext,
// its pages, size, fonts and PDF/A mark through pdfinfo and pdffonts.
#include "report/report_pdf.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "history/export_file.h"
#include "i18n/i18n.h"
#include "report_files.h"

namespace kaldo::testing {
namespace {

class ReportPdf : public ::testing::Test {
 protected:
  // The report of `first` to `last` from the scratch folder, as a file.
  std::filesystem::path render(LocalDate first, LocalDate last, const std::string& language,
                               std::vector<AuditRow> changes = {}) {
    HistoryData data = load_days(dir_.path(), "KALDO8", first, last);
    ReportData report = make_report_data(std::move(data), LocalTime::max(), test_thresholds(),
                                         test_heading(), std::move(changes));
    const QByteArray pdf = report_pdf(std::move(report), language);
    const auto path = dir_ / ("report_" + language + "_" + std::to_string(++count_) + ".pdf");
    write_export_file(path,
                      std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
    return path;
  }
  static std::string text_of(const std::filesystem::path& pdf) {
    return command_output("pdftotext -layout '" + pdf.string() + "' -");
  }
  static int pages_of(const std::filesystem::path& pdf) {
    std::smatch m;
    const std::string info = command_output("pdfinfo '" + pdf.string() + "'");
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : 0;
  }
  // The words of one line of the text that starts with `label`.
  static std::string line_of(const std::string& text, const std::string& label) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const auto at = line.find_first_not_of(' ');
      if (at != std::string::npos && line.compare(at, label.size(), label) == 0) {
        std::string words = std::regex_replace(line.substr(at), std::regex(" {2,}"), " | ");
        return words;
      }
    }
    return "(no line " + label + ")";
  }

  TempDir dir_{"kaldo_report_"};
  int count_ = 0;
};

// Every figure of the test day, worked out by hand: 1380 rows a minute apart
// (the hour from 18:00 missing), S1 30 min at 9 °C and 10 min at 1 °C.
TEST_F(ReportPdf, ADayReportShowsEveryFigureInTheChosenLanguage) {
  write_test_day(dir_.path(),
                 LocalDate{std::chrono::year{2026}, std::chrono::January, std::chrono::day{15}});
  const LocalDate day{std::chrono::year{2026}, std::chrono::January, std::chrono::day{15}};
  const std::vector<AuditRow> changes{
      {make_local(2026, 1, 15, 9, 30), "kierownik", "S1 high", "10.00", "8.00"}};

  const struct {
    const char* language;
    std::vector<std::string> lines;  // whole lines, cells joined by " | "
    std::vector<std::string> words;  // anywhere in the text
  } cases[] = {
      {"PL",
       {"Min. [°C] | 1.00 | 4.00 | 4.00 | 4.00 | 4.00 | 4.00 | 4.00 | —",
        "Czas minimum | 14:00:00 | 00:00:00 | 00:00:00 | 00:00:00 | 00:00:00 | 00:00:00 | 00:00:00 "
        "| —",
        "Maks. [°C] | 9.00 | 4.00 | 4.00 | 4.00 | 4.00 | 4.00 | 4.00 | —",
        "Czas maksimum | 10:00:00 |", "Średnia [°C] | 5.06 | 4.00 |", "MKT [°C] | 5.09 | 4.00 |",
        "Odczyty | 1380 | 1380 | 1380 | 1380 | 1380 | 1380 | 1380 | 0",
        "W zakresie | 22:20:00 | 23:00:00 |", "Powyżej progu | 00:30:00 | 00:00:00 |",
        "Poniżej progu | 00:10:00 | 00:00:00 |", "Przekroczenia | 2 | 0 |",
        "Najdłuższe przekroczenie | 00:30:00 | — |",
        "Bez danych | 01:00:00 | 01:00:00 | 01:00:00 | 01:00:00 | 01:00:00 | 01:00:00 | 01:00:00 | "
        "24:00:00",
        "Próg dolny [°C] | 2.00 | — |", "Próg górny [°C] | 8.00 | — |"},
       {"Raport temperatur", "Apteka Centralna", "Chłodnia 2", "STANOWISKO-7", "KALDO8",
        "/dev/ttyUSB3", "2.4.1", "ORVIK KALDO8 PC Logger 1.0.0-rc3", "1 min",
        "2026-01-15 00:00:00 – 2026-01-16 00:00:00", "Przekroczenie alarmu górnego",
        "Temperatura wróciła do zakresu", "kierownik", "S1 high", "10.00",
        "Bez danych: 18:00:00 – 19:00:00 (01:00:00)", "Sprawdził(a)", "Podpis",
        "Utworzono 2026-01-16 00:05:00"}},
      {"EN",
       {"Min [°C] | 1.00 |", "Time of minimum | 14:00:00 |", "Max [°C] | 9.00 |",
        "Time of maximum | 10:00:00 |", "MKT [°C] | 5.09 |", "In range | 22:20:00 |",
        "Above | 00:30:00 |", "Below | 00:10:00 |", "Excursions | 2 |",
        "Longest excursion | 00:30:00 |"},
       {"Temperature report", "Site", "Room", "Firmware", "Save interval", "High alarm",
        "No data: 18:00:00 – 19:00:00 (01:00:00)", "Reviewed by", "Signature",
        "Created 2026-01-16 00:05:00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const auto pdf = render(day, day, c.language, changes);
    const std::string text = text_of(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) read nothing";
    for (const std::string& line : c.lines) {
      const std::string label = line.substr(0, line.find(" | "));
      EXPECT_TRUE(line_of(text, label).starts_with(line)) << line_of(text, label);
    }
    for (const std::string& word : c.words) EXPECT_NE(text.find(word), std::string::npos) << word;
    const int pages = pages_of(pdf);
    ASSERT_GE(pages, 1);
    const std::string page_word = std::string(c.language) == "PL" ? "Strona" : "Page";
    const std::string of = std::string(c.language) == "PL" ? " z " : " of ";
    for (int n = 1; n <= pages; ++n) {
      const std::string mark = page_word + " " + std::to_string(n) + of + std::to_string(pages);
      EXPECT_NE(text.find(mark), std::string::npos) << mark;
    }
  }
}

// A4, PDF/A-1b in its metadata, every font embedded.
TEST_F(ReportPdf, IsAnA4PdfAWithEveryFontEmbedded) {
  const LocalDate day{std::chrono::year{2026}, std::chrono::January, std::chrono::day{15}};
  write_test_day(dir_.path(), day);
  const auto pdf = render(day, day, "UA");
  const std::string info = command_output("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.find(" pts (A4)"), std::string::npos) << info;
  const std::string meta = command_output("pdfinfo -meta '" + pdf.string() + "'");
  EXPECT_TRUE(std::regex_search(meta, std::regex("pdfaid:part[^0-9]*1"))) << meta;
  EXPECT_TRUE(std::regex_search(meta, std::regex("pdfaid:conformance[^A-Z]*B"))) << meta;
  const std::string fonts = command_output("pdffonts '" + pdf.string() + "'");
  std::istringstream lines(fonts);
  int listed = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("name") || line.starts_with("----")) continue;
    ++listed;
    // name, type (one or two words), encoding, then emb sub uni as yes/no.
    EXPECT_TRUE(std::regex_search(line, std::regex(" yes +(yes|no) +(yes|no) +\\d+ +\\d+$")))
        << "not embedded: " << line;
  }
  EXPECT_GT(listed, 0) << fonts;
}

// Nothing to read, a damaged day file and a month: each still a whole report
// that says what it lacks, its pages counted right.
TEST_F(ReportPdf, RangesWithoutDataDamagedFilesAndAMonth) {
  using namespace std::chrono;
  const LocalDate jan1{year{2026}, January, day{1}};
  const LocalDate jan31{year{2026}, January, day{31}};
  for (int d = 1; d <= 31; d += 3)
    write_test_day(dir_.path(), LocalDate{local_days{jan1} + days{d - 1}});
  // The 7th: not UTF-8 after good rows, so it cannot be read at all.
  const LocalDate jan7{year{2026}, January, day{7}};
  write_bytes(dir_ / DailyStorage::day_file_name("KALDO8", jan7),
              "\xEF\xBB\xBF"
              "Data;Czas\n2026-01-07;10:00:00\n\xff\xfe\n");

  const LocalDate empty{year{2025}, December, day{24}};
  const std::string nothing = text_of(render(empty, empty, "EN"));
  EXPECT_EQ(line_of(nothing, "Readings"), "Readings | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0");
  EXPECT_EQ(
      line_of(nothing, "No data"),
      "No data | 24:00:00 | 24:00:00 | 24:00:00 | 24:00:00 | 24:00:00 | 24:00:00 | 24:00:00 | "
      "24:00:00");
  EXPECT_NE(nothing.find("No data: 00:00:00 – 2025-12-25 00:00:00 (24:00:00)"), std::string::npos)
      << nothing;
  EXPECT_NE(nothing.find("The period's alarm files hold no entries."), std::string::npos)
      << nothing;

  const auto month = render(jan1, jan31, "DE");
  const std::string text = text_of(month);
  EXPECT_NE(text.find("2026-01-01 00:00:00 – 2026-02-01 00:00:00"), std::string::npos);
  EXPECT_NE(text.find("2026-01-07"), std::string::npos);
  EXPECT_NE(text.find(tr("DE", "history_note_data_rows_skipped",
                         {{"date", "2026-01-07"}, {"count", "1"}})),
            std::string::npos)
      << text;
  // The 1st, 4th, ... 31st but the 7th: 10 days of 1380 rows.
  EXPECT_TRUE(line_of(text, "Messwerte").starts_with("Messwerte | 13800 | 13800"))
      << line_of(text, "Messwerte");
  const int pages = pages_of(month);
  EXPECT_GE(pages, 2);
  EXPECT_NE(text.find("Seite " + std::to_string(pages) + " von " + std::to_string(pages)),
            std::string::npos);
}

}  // namespace
}  // namespace kaldo::testing
