// TEMPORARY stand-ins for modules being written in parallel: the daily
// storage, the chart widget and its font helper. They mirror the real interfaces so the window
// builds and runs today; this file is deleted as soon as the real ones are on
// main.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/local_time.h"
#include "settings/settings.h"
#include "storage/sample.h"

namespace kaldo {

inline QFont ui_font(const QString& family, qreal point_size,
                     QFont::Weight weight = QFont::Normal) {
  QFont font;
  font.setFamilies({family, "DejaVu Sans"});
  font.setPointSizeF(point_size);
  font.setWeight(weight);
  return font;
}

// Opens nothing, writes nothing.
class DailyStorage {
 public:
  explicit DailyStorage(std::filesystem::path dir, std::string file_prefix = "KALDO8")
      : data_dir(std::move(dir)), prefix(std::move(file_prefix)) {}
  bool ensure_date(LocalTime now) {
    const auto d = local_date(now);
    if (current_date == d) return false;
    current_date = d;
    current_data_path = data_dir / (prefix + "_" + format_date(d) + ".csv");
    return true;
  }
  bool write_sample(const Sample& s) { return ensure_date(s.timestamp); }
  void write_alarm_event(LocalTime when, int, const std::string&, std::optional<double>,
                         std::optional<double>, const std::string&) {
    ensure_date(when);
  }
  void copy_current_data(const std::filesystem::path&) {}
  void close() { current_date.reset(); }

  std::filesystem::path data_dir;
  std::string prefix;
  std::optional<LocalDate> current_date;
  std::optional<std::filesystem::path> current_data_path;
};

inline std::vector<Sample> load_day_samples(const std::filesystem::path&) { return {}; }

// Draws the eight lines and nothing else.
class TemperatureChart : public QWidget {
 public:
  explicit TemperatureChart(QWidget* parent, const std::string& lang = "PL")
      : QWidget(parent), language(lang) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
  }
  void set_samples(const std::vector<Sample>& s, bool keep_view = false) {
    samples_ = s;
    if (!keep_view) {
      view_start.reset();
      view_end.reset();
      follow_latest = false;
    }
    redraw();
  }
  void append_sample(const Sample& s) {
    if (!samples_.empty() && local_date(samples_.back().timestamp) != local_date(s.timestamp)) {
      samples_.clear();
      view_start.reset();
      view_end.reset();
    }
    samples_.push_back(s);
    if (follow_latest && view_start && view_end) {
      const double span = *view_end - *view_start;
      view_end = to_epoch_seconds(s.timestamp);
      view_start = *view_end - span;
    }
    redraw();
  }
  void set_alarms(const std::vector<AlarmSetting>& a) {
    alarms = a;
    redraw();
  }
  void zoom(double factor, std::optional<double> = {}) {
    auto [x0, x1] = bounds();
    const double span = std::clamp((x1 - x0) * factor, 60.0, 604800.0);
    const double c = (x0 + x1) / 2;
    view_start = c - span / 2;
    view_end = c + span / 2;
    follow_latest = false;
    redraw();
  }
  void pan(double fraction) {
    auto [x0, x1] = bounds();
    const double shift = (x1 - x0) * fraction;
    view_start = x0 + shift;
    view_end = x1 + shift;
    follow_latest = false;
    redraw();
  }
  void show_24h() {
    const double end = samples_.empty() ? to_epoch_seconds(local_now())
                                        : to_epoch_seconds(samples_.back().timestamp);
    view_end = end;
    view_start = end - 86400.0;
    follow_latest = true;
    redraw();
  }
  void show_all() {
    view_start.reset();
    view_end.reset();
    follow_latest = false;
    redraw();
  }
  void redraw() { update(); }
  const std::vector<Sample>& samples() const { return samples_; }

  std::string language;
  std::vector<AlarmSetting> alarms = std::vector<AlarmSetting>(8);
  std::optional<double> view_start;
  std::optional<double> view_end;
  bool follow_latest = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    static const char* colors[] = {"#17823b", "#2468d8", "#d92929", "#7a3db8",
                                   "#e07a16", "#159bb5", "#173a7a", "#777777"};
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(60, 20, width() - 140, height() - 60);
    p.setPen(QColor("#555"));
    p.drawRect(box);
    if (samples_.empty()) return;
    auto [x0, x1] = bounds();
    for (int i = 0; i < 8; ++i) {
      QPainterPath path;
      bool first = true;
      for (const auto& s : samples_) {
        const double t = to_epoch_seconds(s.timestamp);
        auto v = s.temperature_at(i);
        if (!v || t < x0 || t > x1) continue;
        const QPointF pt(box.left() + (t - x0) / (x1 - x0) * box.width(),
                         box.bottom() - (*v - 10) / 80.0 * box.height());
        if (first)
          path.moveTo(pt), first = false;
        else
          path.lineTo(pt);
      }
      p.setPen(QPen(QColor(colors[i]), 2));
      p.drawPath(path);
    }
  }

 private:
  std::pair<double, double> bounds() const {
    if (view_start && view_end && *view_end > *view_start) return {*view_start, *view_end};
    if (samples_.empty()) {
      const double now = to_epoch_seconds(local_now());
      return {now - 3600, now};
    }
    double a = to_epoch_seconds(samples_.front().timestamp);
    double b = to_epoch_seconds(samples_.back().timestamp);
    if (b <= a) b = a + 60;
    return {a, b};
  }
  std::vector<Sample> samples_;
};

}  // namespace kaldo
