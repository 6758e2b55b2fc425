#include "chart/gui/temperature_chart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>

#include "chart/chart_text.h"
#include "chart_samples.h"
#include "samples.h"

namespace kaldo {

// What the chart keeps to itself, for the tests below.
class TemperatureChartTestAccess {
 public:
  static void set_cursor_ts(TemperatureChart& chart, double ts) { chart.cursor_ts_ = ts; }
  static bool dragging(const TemperatureChart& chart) { return chart.drag_x_.has_value(); }
  static void wheel_linux(TemperatureChart& chart, QPointF pos, int direction) {
    chart.wheel_linux(pos, direction);
  }
};

namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

const LocalTime DAY = make_local(2026, 3, 10);
double tv(LocalTime t) { return to_epoch_seconds(t); }

// The chart's linear scale, worked out here: a0..a1 onto b0..b1.
double linear(double value, double a0, double a1, double b0, double b1) {
  return b0 + (value - a0) * (b1 - b0) / (a1 - a0);
}

Sample all_probes(LocalTime ts, double celsius) { return testing::flat_sample(ts, celsius); }

// The demo's eight signals, 145 samples ten minutes apart ending at `end`.
std::vector<Sample> demo_day(LocalTime end) {
  std::vector<Sample> out;
  for (int n = 0; n <= 144; ++n) {
    const double f = n / 12.0;
    Sample s = all_probes(end - seconds((144 - n) * 600), 0);
    s.readings = testing::eight_readings(
        {28 + 4 * std::sin(f), 42 + 7 * std::sin(f / 1.7 + 0.5), 55 + 5 * std::sin(f / 2.0 + 1.2),
         68 + 3 * std::sin(f / 2.8), 24 + 2 * std::sin(f / 1.3 + 2), 33 + 4 * std::sin(f / 2.3 + 1),
         47 + 6 * std::sin(f / 3.0 + 0.2), 61 + 4 * std::sin(f / 2.5 + 2.4)});
    out.push_back(s);
  }
  return out;
}

// n samples over one day from DAY, without outages: noisy readings in
// hundredths of a degree (so many repeat), runs of absent and invalid
// readings, and a few samples that lack some probes.
std::vector<Sample> dense_day(int n, unsigned seed) {
  testing::ChartDataShape day;
  day.step_seconds = 86400.0 / n;
  day.outage_per_mille = 0;
  return testing::chart_data(n, seed, day, DAY);
}

QString output_dir() {
  const char* base = std::getenv("KALDO_TEST_OUTPUT");
  const QString dir = (base ? QString::fromLocal8Bit(base) : QDir::tempPath()) + "/chart_gui";
  QDir().mkpath(dir);
  return dir;
}

void send_mouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                Qt::MouseButtons buttons) {
  QMouseEvent e(type, pos, w.mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

class ChartTest : public ::testing::Test {
 protected:
  ChartTest() {
    chart.model().now = [] { return tv(DAY + std::chrono::hours(12)); };
    chart.resize(1420, 650);
    chart.redraw();
  }

  // Samples every `step` seconds from DAY + 1 h.
  void load(int n, int step) {
    std::vector<Sample> list;
    for (int i = 0; i < n; ++i)
      list.push_back(all_probes(DAY + seconds(3600 + i * step), 20 + i % 7));
    chart.set_samples(std::move(list));
  }

  double x_of(double t) const {
    const auto [x0, x1] = chart.model().time_bounds();
    return linear(t, x0, x1, chart.plot_box().left, chart.plot_box().right);
  }
  double mid_y() const { return (chart.plot_box().top + chart.plot_box().bottom) / 2; }

  TemperatureChart chart;
};

// The legend's eight entries stay inside the chart and apart from each other
// down to the least height the chart lays out for (two columns there).
TEST(ChartLegend, EveryEntryFitsBesideThePlot) {
  for (const QSize size : {QSize(1420, 650), QSize(1000, 260), QSize(1000, 230), QSize(1000, 200),
                           QSize(1000, CHART_MIN_HEIGHT)}) {
    SCOPED_TRACE(size.height());
    const PlotBox box = chart_plot_box(size.width(), size.height());
    std::vector<QPointF> at;
    for (int probe = 0; probe < 8; ++probe) at.push_back(chart_legend_entry(box, probe));
    for (int i = 0; i < 8; ++i) {
      // A line of 20 px and "S8" after 27 px; text 9 pt high around the point.
      EXPECT_GT(at[i].x(), box.right) << i;
      EXPECT_LE(at[i].x() + 50, size.width()) << i;
      EXPECT_GE(at[i].y() - 8, box.top) << i;
      EXPECT_LE(at[i].y() + 8, box.bottom) << i;
      for (int j = 0; j < i; ++j)
        EXPECT_TRUE(std::abs(at[i].y() - at[j].y()) >= 18 || std::abs(at[i].x() - at[j].x()) >= 52)
            << j << " and " << i;
    }
  }
}

// The keyboard's cursor: from no cursor, a row of keys, then the sample it
// stands on (-1: none). Ten samples a minute apart, all in view.
TEST_F(ChartTest, KeysMoveTheCursorSampleBySample) {
  load(10, 60);
  chart.redraw();
  EXPECT_EQ(chart.focusPolicy(), Qt::StrongFocus);
  const struct {
    const char* name;
    std::vector<int> keys;
    int sample;
  } cases[] = {
      {"Right starts at the newest", {Qt::Key_Right}, 9},
      {"Left starts at the newest", {Qt::Key_Left}, 9},
      {"Left steps back", {Qt::Key_End, Qt::Key_Left, Qt::Key_Left}, 7},
      {"Home, then Right", {Qt::Key_Home, Qt::Key_Right}, 1},
      {"Left stops at the first", {Qt::Key_Home, Qt::Key_Left, Qt::Key_Left}, 0},
      {"Right stops at the last", {Qt::Key_End, Qt::Key_Right}, 9},
      {"Escape hides it", {Qt::Key_Home, Qt::Key_Escape}, -1},
      {"Escape, then Left starts again", {Qt::Key_Home, Qt::Key_Escape, Qt::Key_Left}, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chart.clear_cursor();
    for (const int key : c.keys) EXPECT_TRUE(chart.on_key(key));
    if (c.sample < 0) {
      EXPECT_FALSE(chart.cursor_ts().has_value());
    } else {
      ASSERT_TRUE(chart.cursor_ts().has_value());
      EXPECT_EQ(*chart.cursor_ts(), chart.model().timestamps()[c.sample]);
      // Drawn where the sample is.
      const auto placement = chart.cursor_placement(*chart.cursor_ts());
      ASSERT_TRUE(placement.has_value());
      EXPECT_EQ(placement->index, static_cast<std::size_t>(c.sample));
    }
  }
  EXPECT_FALSE(chart.on_key(Qt::Key_A));
}

TEST_F(ChartTest, PlusAndMinusZoomAroundTheCursor) {
  load(100, 60);
  chart.redraw();
  const auto span = [&] {
    const auto [x0, x1] = chart.model().time_bounds();
    return x1 - x0;
  };
  const double whole = span();
  chart.on_key(Qt::Key_Home);
  for (int i = 0; i < 50; ++i) chart.on_key(Qt::Key_Right);
  const double at = *chart.cursor_ts();
  EXPECT_TRUE(chart.on_key(Qt::Key_Plus));
  EXPECT_LT(span(), whole);
  // The cursor's sample keeps its place in view and the cursor stays on it.
  const auto [x0, x1] = chart.model().time_bounds();
  EXPECT_TRUE(at >= x0 && at <= x1);
  EXPECT_EQ(*chart.cursor_ts(), at);
  const double zoomed = span();
  EXPECT_TRUE(chart.on_key(Qt::Key_Minus));
  EXPECT_GT(span(), zoomed);
  // "=" is "+" without Shift on most keyboards.
  EXPECT_TRUE(chart.on_key(Qt::Key_Equal));
  EXPECT_LT(span(), whole);
}

TEST_F(ChartTest, KeysOnAnEmptyChartDoNothing) {
  for (const int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Plus}) {
    EXPECT_TRUE(chart.on_key(key));
    EXPECT_FALSE(chart.cursor_ts().has_value());
  }
}

TEST_F(ChartTest, PlotBoxFollowsTheWidgetSize) {
  struct Case {
    int w, h;
    PlotBox box;
  };
  const Case cases[] = {
      {300, 150, {72, 28, 380, 125}},  // counted as 400 x 180: legend beyond the edge
      {300, 200, {72, 28, 380, 145}},   {406, 300, {72, 28, 386, 245}},
      {407, 300, {72, 28, 272, 245}},  // room for the legend from here on
      {1420, 650, {72, 28, 1285, 595}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    chart.resize(c.w, c.h);
    chart.redraw();
    EXPECT_EQ(chart.plot_box(), c.box);
  }
}

// Labels at seven fixed fractions of the window once read "09:28" seven times
// just after connecting and at the 60 s zoom.
TEST_F(ChartTest, TimeLabelsNeverRepeatAndShowSecondsInShortWindows) {
  const QRegularExpression seconds_only("^\\d\\d:\\d\\d:\\d\\d$");
  struct Case {
    const char* name;
    LocalTime first;
    int n, step;
    std::optional<std::pair<double, double>> view;  // offsets from `first`
    bool show_24h;
    std::vector<std::string> labels;
  };
  const LocalTime morning = DAY + std::chrono::hours(9) + std::chrono::minutes(28);
  const LocalTime midnight = DAY + std::chrono::hours(24);
  const Case cases[] = {
      {"three samples after connecting",
       morning,
       3,
       5,
       {},
       false,
       {"09:28:00", "09:28:02", "09:28:04", "09:28:06", "09:28:08", "09:28:10"}},
      {"the 60 s zoom",
       morning - std::chrono::minutes(30),
       3600,
       1,
       std::pair{1770.0, 1830.0},
       false,
       {"09:27:30", "09:27:40", "09:27:50", "09:28:00", "09:28:10", "09:28:20", "09:28:30"}},
      {"24 h just after midnight",
       midnight,
       3,
       5,
       {},
       true,
       {"10.03 03:00", "06:00", "09:00", "12:00", "15:00", "18:00", "21:00", "11.03 00:00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Sample> list;
    for (int i = 0; i < c.n; ++i) list.push_back(all_probes(c.first + seconds(i * c.step), 20));
    chart.set_samples(std::move(list));
    if (c.view) chart.set_view(tv(c.first) + c.view->first, tv(c.first) + c.view->second, false);
    if (c.show_24h) chart.show_24h();
    const auto labels = chart.time_labels();
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size());
    if (!c.show_24h) {
      for (const auto& l : labels)
        EXPECT_TRUE(seconds_only.match(QString::fromStdString(l)).hasMatch()) << l;
    }
  }
}

TEST_F(ChartTest, ValueLabelsRunFromTheTopOfTheRangeDown) {
  load(3, 60);  // readings 20..22: widened to 16..26, then 2 degrees margin each side
  EXPECT_EQ(chart.value_labels(), (std::vector<std::string>{"28", "25", "22", "20", "17", "14"}));
}

TEST_F(ChartTest, CursorSnapsToTheNearestSample) {
  load(11, 60);
  const double t0 = chart.model().timestamps()[0];
  const std::pair<double, std::size_t> cases[] = {{0, 0},  {29.5, 0}, {30.5, 1},
                                                  {60, 1}, {599, 10}, {600, 10}};
  for (const auto& [offset, index] : cases) {
    SCOPED_TRACE(offset);
    chart.on_motion({x_of(t0 + offset), mid_y()});
    ASSERT_TRUE(chart.cursor_ts());
    EXPECT_NEAR(*chart.cursor_ts(), t0 + offset, 1e-3);
    const auto c = chart.cursor_placement(*chart.cursor_ts());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->index, index);
    EXPECT_EQ(c->x, x_of(chart.model().timestamps()[index]));
  }
  // Exactly halfway: the later sample.
  EXPECT_EQ(chart.cursor_placement(t0 + 30)->index, 1u);
  EXPECT_TRUE(chart.cursor_placement(t0 + 30)->lines.startsWith(
      QString::fromStdString(format_date_time(chart.samples()[1].timestamp))));
}

TEST_F(ChartTest, TooltipGoesRightOfALineAtTheMiddleAndLeftBeyondIt) {
  load(3601, 1);
  const double t = chart.model().timestamps()[0];
  chart.model().view_start = t;
  chart.model().view_end = t + 3600;
  chart.redraw();
  const double middle = (chart.plot_box().left + chart.plot_box().right) / 2;
  const auto at_middle = chart.cursor_placement(t + 1800);
  ASSERT_TRUE(at_middle);
  ASSERT_EQ(at_middle->x, middle);
  EXPECT_FALSE(at_middle->text_left);
  EXPECT_EQ(at_middle->text.topLeft(), QPointF(middle + 8, chart.plot_box().top + 8));

  const auto beyond = chart.cursor_placement(t + 1801);
  ASSERT_GT(beyond->x, middle);
  EXPECT_TRUE(beyond->text_left);
  EXPECT_EQ(beyond->text.topRight(), QPointF(beyond->x - 8, chart.plot_box().top + 8));
  EXPECT_EQ(beyond->box, beyond->text.adjusted(-5, -4, 5, 4));
  EXPECT_GT(beyond->text.height(), 8 * beyond->text.width() / 20);  // nine lines
}

TEST_F(ChartTest, CursorOnANeighbourOutsideTheWindowLiesOutsideTheBox) {
  load(2, 60);
  const double t = chart.model().timestamps()[0];
  chart.model().view_start = t + 10;
  chart.model().view_end = t + 50;
  chart.redraw();
  const auto c = chart.cursor_placement(t + 20);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->index, 0u);
  EXPECT_LT(c->x, chart.plot_box().left);
  EXPECT_FALSE(chart.cursor_placement(t + 51));  // outside the window: no cursor
}

TEST_F(ChartTest, CursorOnlyOverAPlotWithSamples) {
  chart.on_motion({600, mid_y()});
  EXPECT_FALSE(chart.cursor_ts());  // empty chart

  load(10, 60);
  chart.on_motion({600, mid_y()});
  EXPECT_TRUE(chart.cursor_ts());
  chart.on_motion({chart.plot_box().right + 1, mid_y()});
  EXPECT_FALSE(chart.cursor_ts());
  chart.on_motion({chart.plot_box().right, chart.plot_box().bottom});  // edges are inside
  EXPECT_TRUE(chart.cursor_ts());

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&chart, &leave);
  EXPECT_FALSE(chart.cursor_ts());
}

// Samples every 5 s for an hour from 11:00, then none for 40 minutes, then
// another hour; outages from 15 s on.
std::vector<Sample> with_outage() {
  std::vector<Sample> list;
  const LocalTime start = DAY + std::chrono::hours(11);
  for (int i = 0; i <= 720; ++i) {
    const int s = i * 5 + (i > 360 ? 2400 : 0);
    Sample sample = all_probes(start + seconds(s), 0);
    sample.readings = testing::eight_readings({22 + 3 * std::sin(i / 50.0), 30 + 0.01 * i,
                                               41 + 2 * std::cos(i / 80.0), 55, 24 - 0.004 * i,
                                               33 + std::sin(i / 20.0), 47, 61 - 0.01 * i});
    list.push_back(sample);
  }
  return list;
}

TEST_F(ChartTest, CursorShowsNothingInsideAnOutage) {
  chart.set_samples(with_outage());
  chart.set_gap_seconds(15);
  const auto& times = chart.model().timestamps();
  const double before = times[360], after = times[361];
  ASSERT_EQ(after - before, 2405);
  const double y = mid_y();
  // The middle of the outage: a cursor time, but nothing drawn for it.
  chart.on_motion({x_of((before + after) / 2), y});
  ASSERT_TRUE(chart.cursor_ts());
  EXPECT_FALSE(chart.cursor_placement(*chart.cursor_ts()));
  // At the line's ends the samples there are shown.
  for (const auto& [t, index] : {std::pair{before, 360u}, {after, 361u}}) {
    chart.on_motion({x_of(t), y});
    const auto c = chart.cursor_placement(*chart.cursor_ts());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->index, index);
  }
  // A pointer a pixel past the last sample before the outage still shows it.
  chart.on_motion({x_of(before) + 1, y});
  ASSERT_TRUE(chart.cursor_placement(*chart.cursor_ts()));
  EXPECT_EQ(chart.cursor_placement(*chart.cursor_ts())->index, 360u);
}

// Counts the wheel events that reach the chart's parent.
class WheelCounter : public QWidget {
 public:
  int wheels = 0;

 protected:
  void wheelEvent(QWheelEvent*) override { ++wheels; }
};

TEST(ChartWheel, ZoomsAroundThePointerInsideThePlotAndIsConsumedEverywhere) {
  WheelCounter parent;
  parent.resize(1420, 650);
  auto* chart = new TemperatureChart(&parent);
  chart->resize(1420, 650);
  std::vector<Sample> list;
  for (int i = 0; i < 100; ++i) list.push_back(all_probes(DAY + seconds(60 * i), 20));
  chart->set_samples(std::move(list));
  chart->redraw();
  const auto bounds = chart->model().time_bounds();

  auto wheel = [&](QPointF pos, int delta) {
    QWheelEvent e(pos, chart->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &e);
    EXPECT_TRUE(e.isAccepted());
  };
  const auto& box = chart->plot_box();
  for (const QPointF outside : {QPointF(700, 10), QPointF(box.right + 30, box.top + 10),
                                QPointF(30, 300), QPointF(700, box.bottom + 18)}) {
    wheel(outside, 120);
    EXPECT_EQ(chart->model().time_bounds(), bounds);
    EXPECT_FALSE(chart->view_start());
  }
  EXPECT_EQ(parent.wheels, 0);

  const QPointF at(box.left + 0.3 * (box.right - box.left), 300);
  auto time_at = [&] {
    const auto [x0, x1] = chart->model().time_bounds();
    return linear(at.x(), box.left, box.right, x0, x1);
  };
  const double under_pointer = time_at();
  const double width = bounds.second - bounds.first;
  wheel(at, 120);
  EXPECT_DOUBLE_EQ(*chart->view_end() - *chart->view_start(), 0.75 * width);
  EXPECT_NEAR(time_at(), under_pointer, 1e-6);
  wheel(at, -120);
  EXPECT_DOUBLE_EQ(*chart->view_end() - *chart->view_start(), 0.75 * 1.35 * width);
  EXPECT_NEAR(time_at(), under_pointer, 1e-6);
  chart->on_mousewheel(at, 0);  // no delta zooms out
  EXPECT_NEAR(*chart->view_end() - *chart->view_start(), 0.75 * 1.35 * 1.35 * width, 1e-6);
  TemperatureChartTestAccess::wheel_linux(*chart, at, 1);
  EXPECT_NEAR(*chart->view_end() - *chart->view_start(), 0.75 * 0.75 * 1.35 * 1.35 * width, 1e-6);
  EXPECT_EQ(parent.wheels, 0);
}

TEST_F(ChartTest, DragStartedOutsideThePlotMovesNothing) {
  load(100, 60);
  const double y = mid_y();
  send_mouse(chart, QEvent::MouseButtonPress, {30, y}, Qt::LeftButton, Qt::LeftButton);
  for (double x : {100.0, 400.0, 900.0}) {
    send_mouse(chart, QEvent::MouseMove, {x, y}, Qt::NoButton, Qt::LeftButton);
  }
  EXPECT_FALSE(chart.view_start());
  EXPECT_FALSE(chart.cursor_ts());  // the cursor does not follow while the button is held
  send_mouse(chart, QEvent::MouseButtonRelease, {900, y}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(chart.view_start());
  EXPECT_FALSE(TemperatureChartTestAccess::dragging(chart));
}

TEST_F(ChartTest, DragMovesTheWindowWithThePointer) {
  load(100, 60);
  chart.show_24h();
  const double y = mid_y();
  const double plot_width = chart.plot_box().right - chart.plot_box().left;
  send_mouse(chart, QEvent::MouseMove, {500, y}, Qt::NoButton, Qt::NoButton);
  const auto cursor = chart.cursor_ts();
  ASSERT_TRUE(cursor);

  const auto [x0, x1] = chart.model().time_bounds();
  send_mouse(chart, QEvent::MouseButtonPress, {500, y}, Qt::LeftButton, Qt::LeftButton);
  send_mouse(chart, QEvent::MouseMove, {500 + 0.1 * plot_width, y}, Qt::NoButton, Qt::LeftButton);
  // Right shows earlier times, by the fraction of the plot width moved.
  EXPECT_DOUBLE_EQ(*chart.view_start(), x0 - 8640);
  EXPECT_DOUBLE_EQ(*chart.view_end(), x1 - 8640);
  EXPECT_FALSE(chart.follow_latest());
  // Far outside the widget the drag goes on.
  send_mouse(chart, QEvent::MouseMove, {500 - 2 * plot_width, y}, Qt::NoButton, Qt::LeftButton);
  EXPECT_NEAR(*chart.view_start(), x0 + 2 * 86400, 1e-6);
  EXPECT_EQ(chart.cursor_ts(), cursor);  // stays at its time value
  send_mouse(chart, QEvent::MouseButtonRelease, {0, y}, Qt::LeftButton, Qt::NoButton);

  send_mouse(chart, QEvent::MouseMove, {700, y}, Qt::NoButton, Qt::NoButton);
  EXPECT_NE(chart.cursor_ts(), cursor);  // the cursor follows again
}

TEST_F(ChartTest, ClickWithoutMovementChangesNothing) {
  load(100, 60);
  send_mouse(chart, QEvent::MouseButtonPress, {500, mid_y()}, Qt::LeftButton, Qt::LeftButton);
  send_mouse(chart, QEvent::MouseButtonRelease, {500, mid_y()}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(chart.view_start() || chart.view_end() || chart.follow_latest());
}

QImage render(TemperatureChart& chart, TemperatureChart::LineDrawing mode) {
  chart.set_line_drawing(mode);
  return chart.grab().toImage();
}

// Whole degrees on a 650 px high chart put many vertices exactly on pixel
// centres, where the rasterizer's edge rules decide.
std::vector<Sample> stepped_day(int n) {
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> step(-1, 1);
  std::vector<Sample> out;
  int level = 25;
  for (int i = 0; i < n; ++i) {
    Sample s = all_probes(DAY + microseconds(86'400'000'000LL / n * i), 0);
    for (int p = 0; p < 8; ++p) {
      level = std::clamp(level + step(rng), 20, 30);
      s.readings.set(p, level, true, true);
    }
    out.push_back(s);
  }
  return out;
}

// The per-column reduction is only a shortcut: the picture must not change.
TEST(ChartPicture, ReducedLinesDrawExactlyTheSamePixels) {
  const testing::ChartDataShape rough = testing::rough_shape();
  struct Case {
    const char* name;
    int width, height;
    std::vector<Sample> samples;
    double zoom;  // fraction of the day shown, around its middle
    double gap = ChartModel::NO_GAPS;
  };
  const Case cases[] = {
      {"full day", 1420, 650, dense_day(50000, 1), 1.0},
      {"an hour", 1420, 650, dense_day(50000, 2), 1.0 / 24},
      {"ten minutes, a few per column", 1100, 500, dense_day(50000, 3), 1.0 / 144},
      {"narrow widget", 350, 300, dense_day(20000, 4), 1.0},
      {"demo day", 1420, 650, demo_day(DAY + std::chrono::hours(20)), 1.0},
      {"whole degrees", 1420, 650, stepped_day(30000), 1.0},
      {"a day at 5 s with outages", 1420, 650, testing::chart_data(17280, 7), 1.0, 15},
      {"outages, zoomed in", 1420, 650, testing::chart_data(17280, 8), 1.0 / 24, 15},
      {"breaks, short samples and outages", 1420, 650, testing::chart_data(40000, 9, rough), 1.0,
       15},
      {"the same, a few per column", 900, 400, testing::chart_data(40000, 10, rough), 1.0 / 200,
       15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemperatureChart chart;
    chart.resize(c.width, c.height);
    chart.set_samples(std::vector<Sample>(c.samples));
    chart.set_gap_seconds(c.gap);
    if (c.zoom < 1.0) chart.zoom(c.zoom);
    TemperatureChartTestAccess::set_cursor_ts(chart,
                                              chart.model().timestamps()[c.samples.size() / 2]);
    const QImage all = render(chart, TemperatureChart::LineDrawing::every_segment);
    const QImage reduced = render(chart, TemperatureChart::LineDrawing::reduced);
    ASSERT_EQ(all.size(), reduced.size());
    int differing = 0;
    for (int y = 0; y < all.height(); ++y) {
      for (int x = 0; x < all.width(); ++x) differing += all.pixel(x, y) != reduced.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
    if (differing) {
      all.save(output_dir() + "/mismatch_all_points.png");
      reduced.save(output_dir() + "/mismatch_reduced.png");
    }
  }
}

// Pictures to look at, written next to the test results.
TEST(ChartPicture, Screenshots) {
  const QString dir = output_dir();
  const LocalTime end = DAY + std::chrono::hours(20) + std::chrono::minutes(7);
  {
    TemperatureChart chart;
    chart.model().now = [&] { return tv(end); };
    chart.resize(1420, 650);
    EXPECT_TRUE(chart.grab().save(dir + "/empty.png"));
  }
  {
    TemperatureChart chart(nullptr, "EN");
    chart.resize(1420, 650);
    auto alarms = std::vector<AlarmSetting>(8);
    alarms[0].high_enabled = true;
    alarms[0].high = 31.0;
    alarms[4].low_enabled = true;
    alarms[4].low = 22.5;
    chart.set_alarms(alarms);
    chart.set_samples(demo_day(end));
    chart.show_24h();
    EXPECT_TRUE(chart.grab().save(dir + "/demo_day.png"));

    chart.zoom(0.25, tv(end) - 6 * 3600.0);
    chart.on_motion({900, 300});
    EXPECT_TRUE(chart.grab().save(dir + "/zoomed_cursor.png"));
    chart.on_motion({300, 300});
    EXPECT_TRUE(chart.grab().save(dir + "/zoomed_cursor_left.png"));
  }
  {
    TemperatureChart chart;
    chart.resize(1420, 650);
    chart.set_samples(dense_day(50000, 5));
    chart.on_motion({1000, 300});
    EXPECT_TRUE(chart.grab().save(dir + "/dense_day.png"));
    chart.resize(380, 300);
    chart.redraw();
    EXPECT_TRUE(chart.grab().save(dir + "/narrow.png"));
  }
  {
    // One answer in the middle of the outage: a short dash per probe.
    TemperatureChart chart;
    chart.resize(1420, 650);
    chart.set_gap_seconds(15);
    std::vector<Sample> list = with_outage();
    Sample lone = list[360];
    lone.timestamp += seconds(1200);
    list.insert(list.begin() + 361, lone);
    chart.set_samples(std::move(list));
    EXPECT_TRUE(chart.grab().save(dir + "/lone_reading_in_outage.png"));
  }
  // An outage of 40 minutes, the 60 s window and windows at and across
  // midnight, in Polish and, through a language switch of the same chart,
  // in German.
  TemperatureChart chart;
  chart.resize(1420, 650);
  chart.set_gap_seconds(15);
  for (const char* language : {"PL", "DE"}) {
    chart.set_language(language);
    chart.set_samples(with_outage());
    chart.on_motion({chart.mapping().x_exact(chart.model().timestamps()[300]), 300});
    EXPECT_TRUE(chart.grab().save(dir + "/outage_40min_" + language + ".png"));
    const double t = chart.model().timestamps()[200];
    chart.set_view(t - 30, t + 30, false);
    chart.on_motion({700, 300});
    EXPECT_TRUE(chart.grab().save(dir + "/window_60s_" + language + ".png"));
    chart.set_samples(dense_day(50000, 6));
    chart.show_24h();
    chart.model().append_sample(all_probes(DAY + std::chrono::hours(24) + seconds(5), 30));
    chart.show_24h();
    chart.clear_cursor();
    EXPECT_TRUE(chart.grab().save(dir + "/after_midnight_" + language + ".png"));
    // Eight hours at 5 s across midnight: the date in the label where it changes.
    testing::ChartDataShape night;
    night.outage_per_mille = 0;
    chart.set_samples(testing::chart_data(5760, 11, night, DAY + std::chrono::hours(20)));
    EXPECT_TRUE(chart.grab().save(dir + "/across_midnight_" + language + ".png"));
  }
}

}  // namespace
}  // namespace kaldo
