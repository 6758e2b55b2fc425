#include "chart/gui/temperature_chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "chart/chart_colors.h"
#include "chart/chart_text.h"
#include "chart/gui/probe_lines.h"
#include "chart/gui/ui_fonts.h"
#include "i18n/i18n.h"

namespace kaldo {

namespace {

constexpr std::string_view AXIS = "#555555";
constexpr std::string_view CURSOR_LINE = "#444444";
constexpr std::string_view TIP_FILL = "#fffff2";
constexpr std::string_view TIP_OUTLINE = "#777777";

constexpr int HORIZONTAL_LINES = 5;  // six lines, top edge to bottom edge
constexpr int VERTICAL_LINES = 6;    // seven lines, left edge to right edge

QColor color(std::string_view hex) {
  return QColor(QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size())));
}

QString qstr(const std::string& utf8) { return QString::fromStdString(utf8); }

QPen pen(std::string_view hex, qreal width, QList<qreal> dashes = {}) {
  QPen p(color(hex), width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
  if (!dashes.isEmpty()) p.setDashPattern(dashes);
  return p;
}

// Text placed by an anchor point: `align` says which side or corner of the
// text lies on the point (AlignCenter centres it there).
void draw_text(QPainter& p, QPointF at, Qt::Alignment align, const QString& text) {
  constexpr qreal R = 4000;
  const qreal x = (align & Qt::AlignLeft)    ? at.x()
                  : (align & Qt::AlignRight) ? at.x() - 2 * R
                                             : at.x() - R;
  const qreal y = (align & Qt::AlignTop)      ? at.y()
                  : (align & Qt::AlignBottom) ? at.y() - 2 * R
                                              : at.y() - R;
  p.drawText(QRectF(x, y, 2 * R, 2 * R), static_cast<int>(align), text);
}

}  // namespace

PlotBox chart_plot_box(int width, int height) {
  const double w = std::max(400, width);
  const double h = std::max(260, height);
  PlotBox box{72, 28, w - 135, h - 55};
  // Too narrow for the legend beside the plot: the plot takes the room.
  if (box.right < box.left + 200) box.right = w - 20;
  return box;
}

TemperatureChart::TemperatureChart(QWidget* parent, std::string_view lang)
    : QWidget(parent),
      language(normalize_language(lang)),
      title_font_(ui_font("Segoe UI", 11, QFont::Bold)),
      label_font_(ui_font("Segoe UI", 9)),
      time_font_(ui_font("Segoe UI", 8)),
      tip_font_(ui_font("Consolas", 9)) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, color(BG));
  setPalette(pal);
}

TemperatureChart::~TemperatureChart() = default;

QSize TemperatureChart::sizeHint() const { return QSize(400, 260); }

void TemperatureChart::set_line_drawing(LineDrawing mode) {
  line_drawing_ = mode;
  base_valid_ = false;
  update();
}

void TemperatureChart::compute_layout() {
  layout_.width = width();
  layout_.height = height();
  layout_.w = std::max(400, width());
  layout_.h = std::max(260, height());
  _plot_box = chart_plot_box(width(), height());
  std::tie(layout_.x0, layout_.x1) = _time_bounds();
  std::tie(layout_.first, layout_.last) = _visible_range(layout_.x0, layout_.x1);
  std::tie(layout_.y0, layout_.y1) = _y_bounds_of_range(layout_.first, layout_.last);
}

void TemperatureChart::redraw() {
  compute_layout();
  base_valid_ = false;
  update();
}

std::vector<std::string> TemperatureChart::_time_labels() const {
  std::vector<std::string> out;
  const bool with_date = layout_.x1 - layout_.x0 >= DATE_LABEL_SPAN_SECONDS;
  for (int i = 0; i <= VERTICAL_LINES; ++i) {
    const double f = static_cast<double>(i) / VERTICAL_LINES;
    out.push_back(chart_time_label(layout_.x0 + f * (layout_.x1 - layout_.x0), with_date));
  }
  return out;
}

std::vector<std::string> TemperatureChart::_value_labels() const {
  std::vector<std::string> out;
  for (int i = 0; i <= HORIZONTAL_LINES; ++i) {
    const double f = static_cast<double>(i) / HORIZONTAL_LINES;
    out.push_back(chart_value_label(layout_.y1 - f * (layout_.y1 - layout_.y0)));
  }
  return out;
}

void TemperatureChart::paintEvent(QPaintEvent*) {
  if (layout_.width != width() || layout_.height != height()) {
    compute_layout();
    base_valid_ = false;
  }
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  if (pixels.isEmpty()) return;
  if (!base_valid_ || base_.size() != pixels || base_.devicePixelRatio() != dpr) {
    if (base_.size() != pixels) base_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    base_.setDevicePixelRatio(dpr);
    // Fonts in points come out the same size in the image as on the widget.
    base_.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    base_.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    QPainter bp(&base_);
    paint_base(bp);
    base_valid_ = true;
  }
  QPainter p(this);
  p.drawImage(QPointF(0, 0), base_);
  if (_cursor_ts) _draw_cursor_at_timestamp(p, *_cursor_ts);
}

void TemperatureChart::paint_base(QPainter& p) const {
  const auto& L = layout_;
  const auto& [left, top, right, bottom] = _plot_box;
  p.fillRect(QRectF(0, 0, std::max<double>(L.w, width()), std::max<double>(L.h, height())),
             color(BG));

  p.setPen(color(TEXT));
  p.setFont(title_font_);
  draw_text(p, {(left + right) / 2, 12}, Qt::AlignCenter, qstr(kaldo::tr(language, title_key)));

  p.setFont(label_font_);
  const auto values = _value_labels();
  for (int i = 0; i <= HORIZONTAL_LINES; ++i) {
    const double y = top + static_cast<double>(i) / HORIZONTAL_LINES * (bottom - top);
    p.setPen(pen(GRID, 1));
    p.drawLine(QPointF(left, y), QPointF(right, y));
    p.setPen(color(TEXT));
    draw_text(p, {left - 8, y}, Qt::AlignRight | Qt::AlignVCenter, qstr(values[i]));
  }

  p.setFont(time_font_);
  const auto times = _time_labels();
  for (int i = 0; i <= VERTICAL_LINES; ++i) {
    const double x = left + static_cast<double>(i) / VERTICAL_LINES * (right - left);
    p.setPen(pen(GRID, 1, {2, 3}));
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    p.setPen(color(TEXT));
    draw_text(p, {x, bottom + 18}, Qt::AlignCenter, qstr(times[i]));
  }

  p.setPen(pen(AXIS, 1));
  p.drawLine(QPointF(left, top), QPointF(left, bottom));
  p.drawLine(QPointF(left, bottom), QPointF(right, bottom));

  p.setPen(color(TEXT));
  p.setFont(label_font_);
  p.save();
  p.translate(18, (top + bottom) / 2);
  p.rotate(-90);  // reads upwards
  draw_text(p, {0, 0}, Qt::AlignCenter, qstr(kaldo::tr(language, "chart_temp")));
  p.restore();
  draw_text(p, {(left + right) / 2, L.h - 16}, Qt::AlignCenter,
            qstr(kaldo::tr(language, "chart_time")));

  const std::size_t probes = std::min<std::size_t>(alarms.size(), COLORS.size());
  for (std::size_t i = 0; i < probes; ++i) {
    const AlarmSetting& a = alarms[i];
    const std::pair<bool, double> limits[] = {{a.low_enabled, a.low}, {a.high_enabled, a.high}};
    for (const auto& [enabled, value] : limits) {
      if (!enabled || value < L.y0 || value > L.y1) continue;
      const double y = _map(value, L.y0, L.y1, bottom, top);
      p.setPen(pen(COLORS[i], 1, {6, 4}));
      p.drawLine(QPointF(left, y), QPointF(right, y));
    }
  }

  draw_probe_lines(p);

  const double lx = right + 14;
  for (std::size_t i = 0; i < COLORS.size(); ++i) {
    const double ly = top + 8 + 22.0 * static_cast<double>(i);
    p.setPen(pen(COLORS[i], 3));
    p.drawLine(QPointF(lx, ly), QPointF(lx + 20, ly));
    p.setPen(color(TEXT));
    draw_text(p, {lx + 27, ly}, Qt::AlignLeft | Qt::AlignVCenter, QString("S%1").arg(i + 1));
  }
}

void TemperatureChart::draw_probe_lines(QPainter& p) const {
  const auto& L = layout_;
  // A whole number of device pixels wide, with vertices placed so that the
  // line's edges fall between pixel centres: crisp at any screen scale.
  const double dpr = p.device()->devicePixelRatioF();
  const double device_width = std::max(1.0, std::round(2.0 * dpr));
  const LineMapping m{L.x0,
                      L.x1,
                      _plot_box.left,
                      _plot_box.right,
                      L.y0,
                      L.y1,
                      _plot_box.bottom,
                      _plot_box.top,
                      std::fmod(device_width / 2, 1.0),
                      dpr};
  const std::size_t last = std::min(L.last, samples().size());
  const std::size_t first = std::min(L.first, last);
  const std::span<const double> times(_timestamps());
  const auto visible = std::span<const Sample>(samples()).subspan(first, last - first);
  std::vector<QLineF> segments;
  for (std::size_t probe = 0; probe < COLORS.size(); ++probe) {
    p.setPen(pen(COLORS[probe], device_width / dpr));
    segments.clear();
    switch (line_drawing_) {
      case LineDrawing::reduced:
        probe_segments_reduced(_series(probe), times, first, last, m, segments, gap_seconds());
        break;
      case LineDrawing::every_segment:
        append_segments(
            probe_polylines(visible, times.subspan(first, last - first), probe, m, gap_seconds()),
            segments);
        break;
      case LineDrawing::polyline:
        for (const auto& line : probe_polylines(visible, times.subspan(first, last - first), probe,
                                                m, gap_seconds())) {
          p.drawPolyline(line);
        }
        break;
    }
    if (!segments.empty()) p.drawLines(segments.data(), static_cast<int>(segments.size()));
  }
}

std::optional<CursorPlacement> TemperatureChart::_cursor_placement(double ts) const {
  const auto [x0, x1] = _time_bounds();
  if (ts < x0 || ts > x1) return std::nullopt;
  const auto& [left, top, right, bottom] = _plot_box;
  // Within a few pixels of a sample across an outage the cursor still finds it.
  constexpr double REACH_PIXELS = 6;
  const double reach = right > left ? REACH_PIXELS * (x1 - x0) / (right - left) : 0;
  const auto nearest = _cursor_index(ts, reach);
  if (!nearest) return std::nullopt;

  CursorPlacement c;
  c.index = *nearest;
  c.x = _map(_timestamps()[c.index], x0, x1, left, right);  // snaps to the sample
  c.lines = qstr(cursor_text(samples()[c.index]));
  const QFontMetricsF fm(tip_font_, const_cast<TemperatureChart*>(this));
  const QSizeF size = fm.boundingRect(QRectF(), Qt::AlignLeft | Qt::AlignTop, c.lines).size();
  c.text_left = c.x > (left + right) / 2;
  const QPointF corner(c.text_left ? c.x - 8 - size.width() : c.x + 8, top + 8);
  c.text = QRectF(corner, size);
  c.box = c.text.adjusted(-5, -4, 5, 4);
  return c;
}

void TemperatureChart::_draw_cursor_at_timestamp(QPainter& p, double ts) const {
  const auto c = _cursor_placement(ts);
  if (!c) return;
  p.setPen(pen(CURSOR_LINE, 1, {4, 3}));
  p.drawLine(QPointF(c->x, _plot_box.top), QPointF(c->x, _plot_box.bottom));
  p.setPen(pen(TIP_OUTLINE, 1));
  p.setBrush(color(TIP_FILL));
  p.drawRect(c->box);
  p.setBrush(Qt::NoBrush);
  p.setPen(color(TEXT));
  p.setFont(tip_font_);
  p.drawText(c->text, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, c->lines);
}

void TemperatureChart::cursor_changed() {
  // Only the cursor moved: the cached picture stays.
  update();
}

void TemperatureChart::_on_motion(QPointF pos) {
  if (_drag_x) return;
  if (samples().empty() || !_plot_box.contains(pos)) {
    _clear_cursor();
    return;
  }
  const auto [x0, x1] = _time_bounds();
  _cursor_ts = _map(pos.x(), _plot_box.left, _plot_box.right, x0, x1);
  cursor_changed();
}

void TemperatureChart::_clear_cursor() {
  if (!_cursor_ts) return;
  _cursor_ts.reset();
  cursor_changed();
}

void TemperatureChart::_on_mousewheel(QPointF pos, int delta) {
  if (!_plot_box.contains(pos)) return;
  const auto [x0, x1] = _time_bounds();
  const double center = _map(pos.x(), _plot_box.left, _plot_box.right, x0, x1);
  zoom(delta > 0 ? 0.75 : 1.35, center);
}

void TemperatureChart::_wheel_linux(QPointF pos, int direction) {
  _on_mousewheel(pos, 120 * direction);
}

void TemperatureChart::_drag_start(QPointF pos) {
  if (_plot_box.contains(pos)) {
    _drag_x = pos.x();
  } else {
    _drag_x.reset();
  }
}

void TemperatureChart::_drag_move(QPointF pos) {
  if (!_drag_x) return;
  const double plot_width = std::max(1.0, _plot_box.right - _plot_box.left);
  const double d = pos.x() - *_drag_x;
  _drag_x = pos.x();
  const auto [x0, x1, span] = _current_span();
  // Moving right shows earlier times: the curves follow the pointer.
  const double shift = -(d / plot_width) * span;
  view_start = x0 + shift;
  view_end = x1 + shift;
  follow_latest = false;
  redraw();
}

void TemperatureChart::_drag_end() { _drag_x.reset(); }

void TemperatureChart::resizeEvent(QResizeEvent*) { redraw(); }

void TemperatureChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  _drag_start(event->position());
}

void TemperatureChart::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) {
    _drag_move(event->position());
  } else {
    _on_motion(event->position());
  }
}

void TemperatureChart::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  _drag_end();
}

void TemperatureChart::wheelEvent(QWheelEvent* event) {
  // Scroll phases and pixel-only scrolling carry no wheel turn at all.
  const QPoint a = event->angleDelta();
  if (!a.isNull()) _on_mousewheel(event->position(), a.y() != 0 ? a.y() : a.x());
  // Consumed wherever the pointer is: nothing behind the chart scrolls.
  event->accept();
}

void TemperatureChart::leaveEvent(QEvent*) { _clear_cursor(); }

}  // namespace kaldo
