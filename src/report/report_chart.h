// The chart of a report's period drawn with QPainter on a page: the probe
// lines reduced per column as the history page draws them, the thresholds in
// force as dashed lines in the probe's colour, the axes and a legend.
#pragma once

#include <QRectF>
#include <string_view>
#include <vector>

#include "history/report_data.h"

class QPainter;

namespace kaldo {

// Draws into `area` (device units); takes the rows.
void draw_report_chart(QPainter& painter, const QRectF& area, ReportData& report,
                       std::string_view language);

}  // namespace kaldo
