// The main window's chart of the eight probe temperatures over time: the
// time-window model drawn with QPainter, a value cursor with a tooltip for the
// sample nearest the pointer, wheel zoom and drag pan.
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

// The plot box for a widget of the given size.
PlotBox chart_plot_box(int width, int height);

// Where the value cursor for a time value lands.
struct CursorPlacement {
  std::size_t index = 0;   // the sample shown
  double x = 0;            // the line, at the sample's own time
  bool text_left = false;  // tooltip to the left of the line
  QRectF text;             // the tooltip text's box
  QRectF box;              // the filled box behind it
  QString lines;           // the tooltip text
};

class TemperatureChart : public QWidget, public ChartModel {
  Q_OBJECT

 public:
  explicit TemperatureChart(QWidget* parent = nullptr, std::string_view language = "PL");
  ~TemperatureChart() override;

  // Language of the drawn texts; a language switch builds a new chart.
  const std::string language;
  // The catalogue key of the title drawn above the plot.
  std::string title_key = "chart_title";
  // The plot area of the last redraw; mouse tests use it.
  PlotBox _plot_box{70, 25, 800, 450};
  // The time under the pointer; absent means no cursor.
  std::optional<double> _cursor_ts;
  // Pointer x at the previous drag step; absent means no drag in progress.
  std::optional<double> _drag_x;

  // Recomputes the layout from the model, drops the cached picture, repaints.
  void redraw() override;

  void _on_motion(QPointF pos);
  void _clear_cursor();
  // Zooms around the time under the pointer when it lies in the plot box;
  // only the sign of delta counts (zero zooms out).
  void _on_mousewheel(QPointF pos, int delta);
  // Wheel as buttons 4 (+1, up) and 5 (-1, down).
  void _wheel_linux(QPointF pos, int direction);
  void _drag_start(QPointF pos);
  void _drag_move(QPointF pos);
  void _drag_end();
  void _draw_cursor_at_timestamp(QPainter& painter, double ts) const;

  // Where the cursor for ts would be drawn; absent when none is drawn
  // (outside the window, or inside an outage with no sample near).
  std::optional<CursorPlacement> _cursor_placement(double ts) const;
  // Time-axis labels of the last redraw, left to right.
  std::vector<std::string> _time_labels() const;
  // Value-axis labels of the last redraw, top to bottom.
  std::vector<std::string> _value_labels() const;

  // How the probe lines are drawn: reduced per pixel column (the default);
  // every segment between visible readings (the same pixels, drawn slowly; the
  // reference for tests); or one joined polyline through every visible reading
  // (the plain way, for comparison in benchmarks).
  enum class LineDrawing { reduced, every_segment, polyline };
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

 private:
  // Geometry of the last redraw.
  struct Layout {
    int width = -1, height = -1;  // widget size it was made for
    double w = 0, h = 0;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    std::size_t first = 0, last = 0;  // visible samples
  };

  void compute_layout();
  void paint_base(QPainter& p) const;
  void draw_probe_lines(QPainter& p) const;
  void cursor_changed();

  Layout layout_;
  QImage base_;
  bool base_valid_ = false;
  LineDrawing line_drawing_ = LineDrawing::reduced;
  QFont title_font_, label_font_, time_font_, tip_font_;
};

}  // namespace kaldo
