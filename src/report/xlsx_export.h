// A range as an Excel workbook that every spreadsheet reads with real numbers
// and real date-times: a sheet of readings (probe names in the headings), one
// of the figures per probe and one of the alarm rows, headings in the chosen
// language.
#pragma once

#include <string>
#include <string_view>

#include "history/report_data.h"

namespace kaldo {

// Whether this build can write workbooks (libxlsxwriter was found).
bool xlsx_available();

// The workbook's bytes; throws FileError when the library fails.
std::string range_xlsx(const ReportData& report, std::string_view language);

}  // namespace kaldo
