// The main window's chart of the eight probe temperatures over time: the
// time-window model (which it holds) drawn with QPainter, a value cursor with
// a tooltip for the sample nearest the pointer, wheel zoom and drag pan.
//
// Everything but the cursor is kept in a cached image between redraws, so a
// pointer move only repaints the image and the cursor on top of it.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_model.h"
#include "chart/chart_text.h"
#include "chart/line_reduction.h"
#include "chart/plot_mapping.h"

class QPainter;

namespace kaldo {

struct PlotBox {
  double left = 0, top = 0, right = 0, bottom = 0;

  // Edges count as inside.
  bool contains(QPointF p) const {
    return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom;
  }
  bool operator==(const PlotBox&) const = default;
};

// The least height the chart lays out for; a shorter widget shows its top.
inline constexpr int CHART_MIN_HEIGHT = 180;

// The plot box for a widget of the given size.
PlotBox chart_plot_box(int width, int height);

// Where the legend's entry `probe` (0-7) goes beside `box`: its line starts
// at the point. One column of eight; two of four where the plot is too
// short for eight.
QPointF chart_legend_entry(const PlotBox& box, int probe);

// Where the value cursor for a time value lands.
struct CursorPlacement {
  std::size_t index = 0;   // the sample shown
  double x = 0;            // the line, at the sample's own time
  bool text_left = false;  // tooltip to the left of the line
  QRectF text;             // the tooltip text's box
  QRectF box;              // the filled box behind it
  QString lines;           // the tooltip text
};

class TemperatureChart : public QWidget {
  Q_OBJECT

 public:
  explicit TemperatureChart(QWidget* parent = nullptr, std::string_view language = "PL");
  ~TemperatureChart() override;

  // The catalogue key of the title drawn above the plot.
  std::string title_key = "chart_title";

  // The model behind the picture; every change made through it repaints.
  ChartModel& model() { return model_; }
  const ChartModel& model() const { return model_; }

  // The model's operations the window and tests use, forwarded.
  const std::vector<Sample>& samples() const { return model_.samples(); }
  void set_samples(std::vector<Sample>&& samples, bool keep_view = false) {
    model_.set_samples(std::move(samples), keep_view);
  }
  void append_sample(const Sample& sample) { model_.append_sample(sample); }
  const std::vector<AlarmSetting>& alarms() const { return model_.alarms; }
  void set_alarms(std::vector<AlarmSetting> alarms) { model_.set_alarms(std::move(alarms)); }
  // The thresholds in force at each moment, drawn each over its own time.
  void set_threshold_steps(std::vector<ChartModel::ThresholdStep> steps) {
    model_.set_threshold_steps(std::move(steps));
  }
  void set_gap_seconds(double seconds) { model_.set_gap_seconds(seconds); }
  void zoom(double factor, std::optional<double> center_ts = std::nullopt) {
    model_.zoom(factor, center_ts);
  }
  void pan(double fraction) { model_.pan(fraction); }
  void show_24h() { model_.show_24h(); }
  void show_all() { model_.show_all(); }
  std::optional<double> view_start() const { return model_.view_start; }
  std::optional<double> view_end() const { return model_.view_end; }
  bool follow_latest() const { return model_.follow_latest; }
  void set_view(std::optional<double> start, std::optional<double> end, bool follow) {
    model_.set_view(start, end, follow);
  }

  // Language of the drawn texts; a switch keeps everything else.
  const std::string& language() const { return language_; }
  void set_language(std::string_view language);

  // The plot area of the last redraw; mouse tests use it.
  const PlotBox& plot_box() const { return plot_box_; }
  // The time under the pointer; absent means no cursor.
  std::optional<double> cursor_ts() const { return cursor_ts_; }
  // Times and readings to the plot's pixels, as of the last redraw.
  const PlotMapping& mapping() const { return layout_.map; }

  // Recomputes the layout from the model, drops the cached picture, repaints.
  void redraw();

  // The pointer moved to pos, or left: what the mouse events do, also callable
  // without them (benchmarks, screenshots).
  void on_motion(QPointF pos);
  void clear_cursor();
  // Zooms around the time under the pointer when it lies in the plot box;
  // only the sign of delta counts (zero zooms out).
  void on_mousewheel(QPointF pos, int delta);

  // The keyboard, once the chart has the focus (Tab or a click): Left and
  // Right move the cursor sample by sample, Home and End to the first and
  // last sample in view, + and - zoom around it, Escape hides it. False for
  // other keys.
  bool on_key(int key);

  // Where the cursor for ts would be drawn; absent when none is drawn
  // (outside the window, or inside an outage with no sample near).
  std::optional<CursorPlacement> cursor_placement(double ts) const;
  // Time-axis labels of the last redraw, left to right.
  std::vector<std::string> time_labels() const;
  // Value-axis labels of the last redraw, top to bottom.
  std::vector<std::string> value_labels() const;

  // How the probe lines are drawn: reduced per pixel column and written
  // straight into the picture (the default); every segment between visible
  // readings (the same pixels, drawn slowly; the reference for tests); for
  // comparison in benchmarks, the reduced segments through QPainter, or one
  // joined QPainter polyline through every visible reading (the plain way).
  enum class LineDrawing { reduced, every_segment, reduced_qpainter, polyline };
  void set_line_drawing(LineDrawing mode);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Tests set the cursor, look at the drag and send the old wheel buttons.
  friend class TemperatureChartTestAccess;

  // Geometry of the last redraw.
  struct Layout {
    int width = -1, height = -1;  // widget size it was made for
    double w = 0, h = 0;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    std::size_t first = 0, last = 0;  // visible samples
    double line_width = 2;            // probe lines, in device pixels
    PlotMapping map;
    std::vector<TimeTick> ticks;
  };

  void compute_layout();
  void paint_base(QPainter& p) const;
  // Over what paint_base drew, straight into the image.
  void draw_probe_lines(QImage& image) const;
  void cursor_changed();
  // Wheel as buttons 4 (+1, up) and 5 (-1, down).
  void wheel_linux(QPointF pos, int direction);
  void drag_start(QPointF pos);
  void drag_move(QPointF pos);
  void drag_end();
  void draw_cursor_at_timestamp(QPainter& painter, double ts) const;

  ChartModel model_;
  std::string language_;
  Layout layout_;
  QImage base_;
  bool base_valid_ = false;
  LineDrawing line_drawing_ = LineDrawing::reduced;
  QFont title_font_, label_font_, time_font_, tip_font_;
  // Kept between redraws so that their memory is reused.
  mutable ProbeSegments segments_;
  mutable std::vector<QLineF> qlines_;
  PlotBox plot_box_{70, 25, 800, 450};
  // The time under the pointer; absent means no cursor.
  std::optional<double> cursor_ts_;
  // Pointer x at the previous drag step; absent means no drag in progress.
  std::optional<double> drag_x_;
};

}  // namespace kaldo
