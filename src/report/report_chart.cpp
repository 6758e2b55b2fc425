#include "report/report_chart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "chart/chart_colors.h"
#include "chart/chart_model.h"
#include "chart/chart_text.h"
#include "chart/line_reduction.h"
#include "chart/plot_mapping.h"
#include "i18n/i18n.h"
#include "report/report_font.h"

namespace kaldo {

namespace {

constexpr int HORIZONTAL_LINES = 5;

QColor color(std::string_view hex) {
  return QColor(QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size())));
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void draw_report_chart(QPainter& p, const QRectF& area, ReportData& report,
                       std::string_view language) {
  const double unit = p.device()->logicalDpiX() / 72.0;  // device units per point
  const QFont label_font = report_font(7);
  const QFontMetricsF fm(label_font, p.device());

  ChartModel model;
  model.set_alarms(report.thresholds);
  model.set_gap_seconds(report.chart_gap_seconds);
  model.set_samples(std::move(report.samples));
  const double start = to_epoch_seconds(report.figures.start);
  const double end = std::max(start + 1, to_epoch_seconds(report.figures.end));
  model.set_view(start, end, false);

  const double legend_height = fm.height() * 1.8;
  // Room for the rotated axis title, then for the widest value label.
  const double labels_left = area.left() + fm.height() * 1.4;
  const double left = labels_left + fm.horizontalAdvance(QStringLiteral("-100")) + 6 * unit;
  const double right = area.right() - 4 * unit;
  const double top = area.top() + fm.height() * 0.6;
  const double bottom = area.bottom() - legend_height - fm.height() * 2;

  const auto [x0, x1] = model.time_bounds();
  const auto [first, last] = model.visible_range(x0, x1);
  const auto [y0, y1] = model.y_bounds_of_range(first, last);
  // Columns of two device units: fine enough for print, and the lines of a
  // month stay a few thousand segments per probe.
  const PlotMapping map(x0, x1, left, right, y0, y1, bottom, top, 0, 0.5);

  p.save();
  p.setFont(label_font);
  const QPen grid(color(GRID), 0.5 * unit);
  for (int i = 0; i <= HORIZONTAL_LINES; ++i) {
    const double f = static_cast<double>(i) / HORIZONTAL_LINES;
    const double y = top + f * (bottom - top);
    p.setPen(grid);
    p.drawLine(QPointF(left, y), QPointF(right, y));
    p.setPen(color(TEXT));
    p.drawText(QRectF(labels_left, y - fm.height(), left - labels_left - 4 * unit, 2 * fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, qs(chart_value_label(y1 - f * (y1 - y0))));
  }
  const auto label_width = [&](TimeUnit u, bool with_date) {
    static constexpr const char* widest[] = {"00:00:00", "00:00", "00.00"};
    static constexpr const char* widest_dated[] = {"00.00 00:00:00", "00.00 00:00", "00.00"};
    const auto i = static_cast<std::size_t>(u);
    return fm.horizontalAdvance(QString::fromLatin1(with_date ? widest_dated[i] : widest[i]));
  };
  const double step = time_tick_step(x0, x1, right - left, label_width);
  QPen dotted(color(GRID), 0.5 * unit, Qt::DotLine);
  for (const TimeTick& tick : time_ticks(x0, x1, step)) {
    const double x = map.x_exact(tick.time);
    p.setPen(dotted);
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    p.setPen(color(TEXT));
    p.drawText(QRectF(x - 60 * unit, bottom + fm.height() * 0.6, 120 * unit, fm.height()),
               Qt::AlignHCenter | Qt::AlignTop, qs(tick.label));
  }
  p.setPen(QPen(color(TEXT), 0.6 * unit));
  p.drawLine(QPointF(left, top), QPointF(left, bottom));
  p.drawLine(QPointF(left, bottom), QPointF(right, bottom));

  p.setClipRect(QRectF(left, top, right - left, bottom - top).adjusted(0, -unit, 0, unit));
  for (std::size_t i = 0; i < model.alarms.size() && i < COLORS.size(); ++i) {
    const AlarmSetting& a = model.alarms[i];
    const std::pair<bool, double> limits[] = {{a.low_enabled, a.low}, {a.high_enabled, a.high}};
    for (const auto& [enabled, value] : limits) {
      if (!enabled || value < y0 || value > y1) continue;
      QPen pen(color(COLORS[i]), 0.6 * unit);
      pen.setDashPattern({6, 4});
      p.setPen(pen);
      p.drawLine(QPointF(left, map.y(value)), QPointF(right, map.y(value)));
    }
  }
  ProbeSegments segments;
  reduced_probe_lines(model, first, last, map, segments);
  std::vector<QLineF> lines;
  for (std::size_t probe = 0; probe < COLORS.size(); ++probe) {
    QPen pen(color(COLORS[probe]), 0.9 * unit);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    lines.clear();
    for (const LineSegment& s : segments[probe]) lines.emplace_back(s.x1, s.y1, s.x2, s.y2);
    if (!lines.empty()) p.drawLines(lines.data(), static_cast<int>(lines.size()));
  }
  p.setClipping(false);

  // The legend: the probes' colours and names in one row under the axis.
  const double legend_y = area.bottom() - legend_height / 2;
  double x = left;
  const double slot = (right - left) / MAX_PROBES;
  for (int i = 0; i < MAX_PROBES; ++i) {
    const auto index = static_cast<std::size_t>(i);
    p.setPen(QPen(color(COLORS[index]), 2 * unit));
    p.drawLine(QPointF(x, legend_y), QPointF(x + 14 * unit, legend_y));
    p.setPen(color(TEXT));
    const QString name =
        fm.elidedText(qs(report.probe_names[index]), Qt::ElideRight, slot - 20 * unit);
    p.drawText(QRectF(x + 18 * unit, legend_y - fm.height(), slot - 18 * unit, 2 * fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, name);
    x += slot;
  }
  p.setPen(color(TEXT));
  p.save();
  p.translate(area.left(), (top + bottom) / 2);
  p.rotate(-90);
  p.drawText(QRectF(-200 * unit, 0, 400 * unit, fm.height()), Qt::AlignCenter,
             qs(tr(language, "chart_temp")));
  p.restore();
  p.restore();
}

}  // namespace kaldo
