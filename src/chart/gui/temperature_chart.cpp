#include "chart/gui/temperature_chart.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "chart/chart_colors.h"
#include "chart/chart_text.h"
#include "chart/gui/line_raster.h"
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
// How near (in pixels) to a sample the pointer shows it even across an outage.
constexpr double CURSOR_REACH = 3;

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
  const double h = std::max(CHART_MIN_HEIGHT, height);
  PlotBox box{72, 28, w - 135, h - 55};
  // Too narrow for the legend beside the plot: the plot takes the room.
  if (box.right < box.left + 200) box.right = w - 20;
  return box;
}

QPointF chart_legend_entry(const PlotBox& box, int probe) {
  constexpr double STEP = 22;
  const double x = box.right + 14;
  const double y = box.top + 8;
  if (box.bottom - y >= 7 * STEP + 6) return {x, y + STEP * probe};
  // A line and "S8" take 50 px: the second column starts there.
  return {x + 56 * (probe / 4), y + STEP * (probe % 4)};
}

TemperatureChart::TemperatureChart(QWidget* parent, std::string_view lang)
    : QWidget(parent),
      language_(normalize_language(lang)),
      title_font_(ui_font("Segoe UI", 11, QFont::Bold)),
      label_font_(ui_font("Segoe UI", 9)),
      time_font_(ui_font("Segoe UI", 8)),
      tip_font_(ui_font("Consolas", 9)) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tab and a click give it the keyboard (on_key).
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, color(BG));
  setPalette(pal);
  model_.set_on_change([this] { redraw(); });
  compute_layout();
}

void TemperatureChart::set_language(std::string_view lang) {
  language_ = normalize_language(lang);
  redraw();
}

TemperatureChart::~TemperatureChart() = default;

QSize TemperatureChart::sizeHint() const { return QSize(400, CHART_MIN_HEIGHT); }

void TemperatureChart::set_line_drawing(LineDrawing mode) {
  line_drawing_ = mode;
  base_valid_ = false;
  update();
}

void TemperatureChart::compute_layout() {
  auto& L = layout_;
  L.width = width();
  L.height = height();
  L.w = std::max(400, width());
  L.h = std::max(CHART_MIN_HEIGHT, height());
  plot_box_ = chart_plot_box(width(), height());
  std::tie(L.x0, L.x1) = model_.time_bounds();
  std::tie(L.first, L.last) = model_.visible_range(L.x0, L.x1);
  std::tie(L.y0, L.y1) = model_.y_bounds_of_range(L.first, L.last);
  // A whole number of device pixels wide, with vertices placed so that the
  // line's edges fall between pixel centres: crisp at any screen scale.
  const double dpr = devicePixelRatioF();
  L.line_width = std::max(1.0, std::round(2.0 * dpr));
  L.map = PlotMapping(L.x0, L.x1, plot_box_.left, plot_box_.right, L.y0, L.y1, plot_box_.bottom,
                      plot_box_.top, std::fmod(L.line_width / 2, 1.0), dpr);

  const QFontMetricsF fm(time_font_, this);
  const auto label_width = [&](TimeUnit unit, bool with_date) {
    static constexpr const char* widest[] = {"00:00:00", "00:00", "00.00"};
    static constexpr const char* widest_dated[] = {"00.00 00:00:00", "00.00 00:00", "00.00"};
    const auto i = static_cast<std::size_t>(unit);
    return fm.horizontalAdvance(QString::fromLatin1(with_date ? widest_dated[i] : widest[i]));
  };
  const double step = time_tick_step(L.x0, L.x1, plot_box_.right - plot_box_.left, label_width);
  L.ticks = time_ticks(L.x0, L.x1, step);
}

void TemperatureChart::redraw() {
  compute_layout();
  base_valid_ = false;
  update();
}

std::vector<std::string> TemperatureChart::time_labels() const {
  std::vector<std::string> out;
  for (const auto& tick : layout_.ticks) out.push_back(tick.label);
  return out;
}

std::vector<std::string> TemperatureChart::value_labels() const {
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
    {
      QPainter bp(&base_);
      paint_base(bp);
    }
    draw_probe_lines(base_);
    base_valid_ = true;
  }
  QPainter p(this);
  p.drawImage(QPointF(0, 0), base_);
  if (cursor_ts_) draw_cursor_at_timestamp(p, *cursor_ts_);
  if (hasFocus()) {
    // The keyboard is here: a frame the whole chart round.
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, width() - 2, height() - 2));
  }
}

void TemperatureChart::paint_base(QPainter& p) const {
  const auto& L = layout_;
  const auto& [left, top, right, bottom] = plot_box_;
  p.fillRect(QRectF(0, 0, std::max<double>(L.w, width()), std::max<double>(L.h, height())),
             color(BG));

  p.setPen(color(TEXT));
  p.setFont(title_font_);
  draw_text(p, {(left + right) / 2, 12}, Qt::AlignCenter, qstr(kaldo::tr(language_, title_key)));

  p.setFont(label_font_);
  const auto values = value_labels();
  for (int i = 0; i <= HORIZONTAL_LINES; ++i) {
    const double y = top + static_cast<double>(i) / HORIZONTAL_LINES * (bottom - top);
    p.setPen(pen(GRID, 1));
    p.drawLine(QPointF(left, y), QPointF(right, y));
    p.setPen(color(TEXT));
    draw_text(p, {left - 8, y}, Qt::AlignRight | Qt::AlignVCenter, qstr(values[i]));
  }

  p.setFont(time_font_);
  for (const auto& tick : L.ticks) {
    const double x = L.map.x_exact(tick.time);
    p.setPen(pen(GRID, 1, {2, 3}));
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    p.setPen(color(TEXT));
    draw_text(p, {x, bottom + 18}, Qt::AlignCenter, qstr(tick.label));
  }

  p.setPen(pen(AXIS, 1));
  p.drawLine(QPointF(left, top), QPointF(left, bottom));
  p.drawLine(QPointF(left, bottom), QPointF(right, bottom));

  p.setPen(color(TEXT));
  p.setFont(label_font_);
  p.save();
  p.translate(18, (top + bottom) / 2);
  p.rotate(-90);  // reads upwards
  draw_text(p, {0, 0}, Qt::AlignCenter, qstr(kaldo::tr(language_, "chart_temp")));
  p.restore();
  draw_text(p, {(left + right) / 2, L.h - 16}, Qt::AlignCenter,
            qstr(kaldo::tr(language_, "chart_time")));

  // Each threshold over the time it was in force; without steps, today's
  // throughout.
  const auto& alarms = model_.alarms;
  const auto draw_thresholds = [&](const std::vector<AlarmSetting>& set, double x_from,
                                   double x_to) {
    const std::size_t probes = std::min<std::size_t>(set.size(), COLORS.size());
    for (std::size_t i = 0; i < probes; ++i) {
      const AlarmSetting& a = set[i];
      if (!a.in_use || !model_.drawn(i)) continue;
      const std::pair<bool, double> limits[] = {{a.low_enabled, a.low}, {a.high_enabled, a.high}};
      for (const auto& [enabled, value] : limits) {
        if (!enabled || value < L.y0 || value > L.y1) continue;
        const double y = L.map.y(value);
        p.setPen(pen(COLORS[i], 1, {6, 4}));
        p.drawLine(QPointF(x_from, y), QPointF(x_to, y));
      }
    }
  };
  const auto& steps = model_.threshold_steps;
  if (steps.empty()) draw_thresholds(alarms, left, right);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const double from = std::max(steps[k].from, L.x0);
    const double to = k + 1 < steps.size() ? std::min(steps[k + 1].from, L.x1) : L.x1;
    if (to <= from) continue;
    draw_thresholds(steps[k].alarms, std::max(left, L.map.x_exact(from)),
                    std::min(right, L.map.x_exact(to)));
  }

  // The probes in use, in their places; a long name is cut to the room (the
  // first column's when the legend takes two).
  const QFontMetricsF fm(label_font_, this);
  const bool two_columns =
      chart_legend_entry(plot_box_, 4).x() != chart_legend_entry(plot_box_, 0).x();
  for (std::size_t i = 0; i < COLORS.size(); ++i) {
    if (!model_.drawn(i)) continue;
    const QPointF at = chart_legend_entry(plot_box_, static_cast<int>(i));
    const double lx = at.x(), ly = at.y();
    const double room = two_columns && i < 4 ? 56 - 27 - 2 : std::max(20.0, L.w - (lx + 27) - 4);
    p.setPen(pen(COLORS[i], 3));
    p.drawLine(QPointF(lx, ly), QPointF(lx + 20, ly));
    p.setPen(color(TEXT));
    const QString label = qstr(probe_label(alarms, static_cast<int>(i)));
    draw_text(p, {lx + 27, ly}, Qt::AlignLeft | Qt::AlignVCenter,
              fm.elidedText(label, Qt::ElideRight, room));
  }
}

void TemperatureChart::draw_probe_lines(QImage& image) const {
  const auto& L = layout_;
  const auto& samples = model_.samples();
  const std::size_t last = std::min(L.last, samples.size());
  const std::size_t first = std::min(L.first, last);
  const std::span<const double> times(model_.timestamps());
  const auto visible = std::span<const Sample>(samples).subspan(first, last - first);
  const auto visible_times = times.subspan(first, last - first);
  LineRaster raster(image, L.line_width);
  if (line_drawing_ == LineDrawing::polyline || !raster.usable()) {
    QPainter p(&image);
    for (std::size_t probe = 0; probe < COLORS.size(); ++probe) {
      if (!model_.drawn(probe)) continue;
      p.setPen(pen(COLORS[probe], L.line_width / image.devicePixelRatio()));
      for (const auto& line :
           probe_polylines(visible, visible_times, probe, L.map, model_.gap_seconds())) {
        if (is_one_point(line))
          p.drawLine(point_mark_line(line[0]));
        else
          p.drawPolyline(line);
      }
    }
    return;
  }
  if (line_drawing_ == LineDrawing::reduced || line_drawing_ == LineDrawing::reduced_qpainter) {
    for (auto& s : segments_) s.clear();
    reduced_probe_lines(model_, first, last, L.map, segments_);
  }
  if (line_drawing_ == LineDrawing::reduced_qpainter) {
    QPainter p(&image);
    for (std::size_t probe = 0; probe < COLORS.size(); ++probe) {
      if (!model_.drawn(probe)) continue;
      p.setPen(pen(COLORS[probe], L.line_width / image.devicePixelRatio()));
      qlines_.clear();
      append_segments(segments_[probe], qlines_);
      if (!qlines_.empty()) p.drawLines(qlines_.data(), static_cast<int>(qlines_.size()));
    }
    return;
  }
  for (std::size_t probe = 0; probe < COLORS.size(); ++probe) {
    if (!model_.drawn(probe)) continue;
    const QRgb rgb = color(COLORS[probe]).rgba();
    if (line_drawing_ == LineDrawing::reduced) {
      for (const auto& s : segments_[probe]) raster.draw(QLineF(s.x1, s.y1, s.x2, s.y2), rgb);
    } else {
      qlines_.clear();
      append_segments(probe_polylines(visible, visible_times, probe, L.map, model_.gap_seconds()),
                      qlines_);
      for (const auto& line : qlines_) raster.draw(line, rgb);
    }
  }
}

std::optional<CursorPlacement> TemperatureChart::cursor_placement(double ts) const {
  const PlotMapping& m = layout_.map;
  if (ts < m.x0 || ts > m.x1) return std::nullopt;
  const auto shown = model_.cursor_index(ts, CURSOR_REACH * m.seconds_per_unit());
  if (!shown) return std::nullopt;
  const auto& [left, top, right, bottom] = plot_box_;

  CursorPlacement c;
  c.index = *shown;
  c.x = m.x_exact(model_.timestamps()[c.index]);  // snaps to the sample
  c.lines = qstr(cursor_text(samples()[c.index], model_.alarms));
  const QFontMetricsF fm(tip_font_, const_cast<TemperatureChart*>(this));
  const QSizeF size = fm.boundingRect(QRectF(), Qt::AlignLeft | Qt::AlignTop, c.lines).size();
  c.text_left = c.x > (left + right) / 2;
  const QPointF corner(c.text_left ? c.x - 8 - size.width() : c.x + 8, top + 8);
  c.text = QRectF(corner, size);
  c.box = c.text.adjusted(-5, -4, 5, 4);
  return c;
}

void TemperatureChart::draw_cursor_at_timestamp(QPainter& p, double ts) const {
  const auto c = cursor_placement(ts);
  if (!c) return;
  p.setPen(pen(CURSOR_LINE, 1, {4, 3}));
  p.drawLine(QPointF(c->x, plot_box_.top), QPointF(c->x, plot_box_.bottom));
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

void TemperatureChart::on_motion(QPointF pos) {
  if (drag_x_) return;
  if (samples().empty() || !plot_box_.contains(pos)) {
    clear_cursor();
    return;
  }
  cursor_ts_ = layout_.map.time_at(pos.x());
  cursor_changed();
}

void TemperatureChart::clear_cursor() {
  if (!cursor_ts_) return;
  cursor_ts_.reset();
  cursor_changed();
}

void TemperatureChart::on_mousewheel(QPointF pos, int delta) {
  if (!plot_box_.contains(pos)) return;
  zoom(delta > 0 ? 0.75 : 1.35, layout_.map.time_at(pos.x()));
}

void TemperatureChart::wheel_linux(QPointF pos, int direction) {
  on_mousewheel(pos, 120 * direction);
}

void TemperatureChart::drag_start(QPointF pos) {
  if (plot_box_.contains(pos)) {
    drag_x_ = pos.x();
  } else {
    drag_x_.reset();
  }
}

void TemperatureChart::drag_move(QPointF pos) {
  if (!drag_x_) return;
  const double plot_width = std::max(1.0, plot_box_.right - plot_box_.left);
  const double d = pos.x() - *drag_x_;
  drag_x_ = pos.x();
  const auto [x0, x1, span] = model_.current_span();
  // Moving right shows earlier times: the curves follow the pointer.
  const double shift = -(d / plot_width) * span;
  model_.set_view(x0 + shift, x1 + shift, false);
}

void TemperatureChart::drag_end() { drag_x_.reset(); }

void TemperatureChart::resizeEvent(QResizeEvent*) { redraw(); }

void TemperatureChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  drag_start(event->position());
}

void TemperatureChart::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) {
    drag_move(event->position());
  } else {
    on_motion(event->position());
  }
}

void TemperatureChart::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  drag_end();
}

void TemperatureChart::wheelEvent(QWheelEvent* event) {
  // Scroll phases and pixel-only scrolling carry no wheel turn at all.
  const QPoint a = event->angleDelta();
  if (!a.isNull()) on_mousewheel(event->position(), a.y() != 0 ? a.y() : a.x());
  // Consumed wherever the pointer is: nothing behind the chart scrolls.
  event->accept();
}

void TemperatureChart::leaveEvent(QEvent*) {
  // The keyboard's cursor stays while the chart has the focus.
  if (!hasFocus()) clear_cursor();
}

bool TemperatureChart::on_key(int key) {
  const std::size_t first = layout_.first, last = std::min(layout_.last, samples().size());
  const bool zoom_key = key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus;
  if (key == Qt::Key_Escape) {
    const bool had = cursor_ts_.has_value();
    clear_cursor();
    return had;
  }
  if (!zoom_key && key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Home &&
      key != Qt::Key_End)
    return false;
  if (first >= last) return true;  // nothing in view to move over
  const std::span<const double> times(model_.timestamps());
  // The sample the cursor is on; without one, the newest in view.
  std::size_t at = last - 1;
  if (cursor_ts_) {
    const auto it = std::lower_bound(times.begin() + first, times.begin() + last, *cursor_ts_);
    at = std::min<std::size_t>(static_cast<std::size_t>(it - times.begin()), last - 1);
  }
  switch (key) {
    case Qt::Key_Left:
      if (cursor_ts_ && at > first) --at;
      break;
    case Qt::Key_Right:
      if (cursor_ts_ && at + 1 < last) ++at;
      break;
    case Qt::Key_Home:
      at = first;
      break;
    case Qt::Key_End:
      at = last - 1;
      break;
    default:
      // As one wheel step, around the cursor's sample.
      zoom(key == Qt::Key_Minus ? 1.35 : 0.75, times[at]);
      break;
  }
  cursor_ts_ = times[at];
  cursor_changed();
  return true;
}

void TemperatureChart::keyPressEvent(QKeyEvent* event) {
  if (!on_key(event->key())) QWidget::keyPressEvent(event);
}

void TemperatureChart::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();  // the focus frame
}

void TemperatureChart::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

}  // namespace kaldo
