// A report of a period as a PDF/A-1b file: A4 portrait, fonts embedded, its
// texts in the chosen language, "page n of m" on every page. It paints no
// widget, so it runs on any thread.
#pragma once

#include <QByteArray>
#include <string_view>

#include "history/report_data.h"

namespace kaldo {

// Takes the report's rows for its chart.
QByteArray report_pdf(ReportData report, std::string_view language);

}  // namespace kaldo
