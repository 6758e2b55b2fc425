// The workbook read by real readers: openpyxl (numbers are numbers, dates are
// dates) and, where LibreOffice is installed, LibreOffice in an English and a
// Polish locale; the CSV forms read back by LibreOffice as numbers.
#include "report/xlsx_export.h"

#include <gtest/gtest.h>

#include "history/export_file.h"
#include "history/range_export.h"
#include "report_files.h"

namespace kaldo::testing {
namespace {

using namespace std::chrono;

class Workbooks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xlsx_available()) GTEST_SKIP() << "built without libxlsxwriter";
    write_test_day(dir_.path(), day_);
    report_ = make_report_data(load_days(dir_.path(), "KALDO8", day_, day_), LocalTime::max(),
                               test_thresholds(), test_heading());
  }
  std::filesystem::path save(const std::string& name, const std::string& bytes) const {
    const auto path = dir_ / name;
    write_export_file(path, bytes);
    return path;
  }
  // What openpyxl reads from the cells: "<sheet>!<cell>=<python type>:<value>"
  // lines; "*" is the first sheet.
  static std::string cells(const std::filesystem::path& book, const std::string& refs) {
    return command_output(
        "/usr/bin/python3 -c \"import openpyxl,sys\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "print(' '.join(wb.sheetnames))\n"
        "for ref in sys.argv[2].split():\n"
        "  sheet, cell = ref.split('!')\n"
        "  v = (wb.worksheets[0] if sheet == '*' else wb[sheet])[cell].value\n"
        "  print(ref + '=' + type(v).__name__ + ':' + str(v))\n\" '" +
        book.string() + "' '" + refs + "' 2>&1");
  }

  TempDir dir_{"kaldo_xlsx_"};
  LocalDate day_{year{2026}, January, std::chrono::day{15}};
  ReportData report_;
};

TEST_F(Workbooks, OpenpyxlReadsNumbersAsNumbersAndTimesAsDateTimes) {
  const auto book = save("range.xlsx", range_xlsx(report_, "PL"));
  const std::string read =
      cells(book,
            "Odczyty!A1 Odczyty!B1 Odczyty!A2 Odczyty!B2 Odczyty!I2 Odczyty!B602 Odczyty!A1381 "
            "Odczyty!A1382 Statystyki!A2 Statystyki!B2 Statystyki!B3 Statystyki!B8 Statystyki!B9 "
            "Statystyki!B11 Statystyki!B13 Alarmy!A2 Alarmy!C2 Alarmy!D2 Alarmy!F2");
  const std::vector<std::string> expected{
      "Odczyty Statystyki Alarmy",
      "Odczyty!A1=str:Data i czas",
      "Odczyty!B1=str:S1 [°C]",
      "Odczyty!A2=datetime:2026-01-15 00:00:00",
      "Odczyty!B2=float:5.0",  // whole numbers come back as float or int; see below
      "Odczyty!I2=NoneType:None",
      "Odczyty!B602=float:9.0",  // 10:00, the 601st row
      "Odczyty!A1381=datetime:2026-01-15 23:59:00",
      "Odczyty!A1382=NoneType:None",
      "Statystyki!A2=str:Min. [°C]",
      "Statystyki!B2=float:1.0",
      "Statystyki!B3=datetime:2026-01-15 14:00:00",
      "Statystyki!B8=int:1380",
      // Durations are durations.
      "Statystyki!B9=timedelta:22:20:00",
      "Statystyki!B11=timedelta:0:10:00",
      "Statystyki!B13=timedelta:0:30:00",
      "Alarmy!A2=datetime:2026-01-15 10:00:00",
      "Alarmy!C2=str:Przekroczenie alarmu górnego",
      "Alarmy!D2=float:9.0",
      "Alarmy!F2=str:Przekroczenie alarmu górnego",
  };
  std::string normalised = read;
  // openpyxl gives a whole number stored as a number either type.
  for (const std::string whole : {"int:5\n", "int:1\n", "int:9\n"}) {
    const std::string as_float = "float:" + whole.substr(4, whole.size() - 5) + ".0\n";
    for (auto at = normalised.find(whole); at != std::string::npos; at = normalised.find(whole))
      normalised.replace(at, whole.size(), as_float);
  }
  for (const std::string& line : expected)
    EXPECT_NE(normalised.find(line + "\n"), std::string::npos) << line << "\n" << read;
}

// LibreOffice, headless, as a user of either locale opens the files: the
// workbook's numbers are numbers shown in the locale's own form; each CSV form
// is read as numbers under either locale once the import's language is the
// form's own (what the import dialog's "Language" is for: a CSV file cannot
// say it).
TEST_F(Workbooks, LibreOfficeReadsThemInAnEnglishAndAPolishLocale) {
  if (command_output("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice not installed";
  const auto book = save("range.xlsx", range_xlsx(report_, "EN"));
  const struct {
    std::filesystem::path file;
    int separator;
    int language;  // the import's: en-US for decimal points, pl-PL for commas
  } forms[] = {
      {save("semicolon.csv", readings_csv(report_.samples, CsvForm::semicolon_comma, "PL")), 59,
       1045},
      {save("comma.csv", readings_csv(report_.samples, CsvForm::comma_point, "EN")), 44, 1033},
  };
  const struct {
    std::string lang;   // the locale LibreOffice runs in
    std::string shown;  // 9 °C of 10:00 as the workbook's CSV copy shows it
  } locales[] = {{"en_US", "2026-01-15 10:00:00,9.00,"},
                 {"pl_PL", "2026-01-15 10:00:00,\"9,00\","}};
  for (const auto& l : locales) {
    SCOPED_TRACE(l.lang);
    const auto out = dir_ / ("out_" + l.lang);
    std::filesystem::create_directories(out);
    const std::string soffice = "LANG=" + l.lang + ".UTF-8 soffice --headless " +
                                "-env:UserInstallation=file://" +
                                (dir_ / ("profile_" + l.lang)).string() + " --norestore ";
    command_output(soffice +
                   "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' "
                   "--outdir '" +
                   out.string() + "' '" + book.string() + "' 2>&1");
    const std::string csv = read_bytes(out / "range.csv");
    EXPECT_NE(csv.find(l.shown), std::string::npos) << csv.substr(0, 300);

    for (const auto& f : forms) {
      SCOPED_TRACE(f.file.filename().string());
      command_output(soffice + "--infilter=CSV:" + std::to_string(f.separator) + ",34,76,1,," +
                     std::to_string(f.language) + " --convert-to xlsx --outdir '" + out.string() +
                     "' '" + f.file.string() + "' 2>&1");
      const std::string read = cells(out / (f.file.stem().string() + ".xlsx"), "*!B602 *!A2 *!I2");
      EXPECT_NE(read.find("*!B602=int:9\n"), std::string::npos) << read;
      EXPECT_NE(read.find("*!A2=datetime:2026-01-15 00:00:00\n"), std::string::npos) << read;
      EXPECT_NE(read.find("*!I2=NoneType:None\n"), std::string::npos) << read;
    }
  }
}

}  // namespace
}  // namespace kaldo::testing
