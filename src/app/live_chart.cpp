/*
 * Passes what the session sends to its chart sink on to a TemperatureChart in a bordered frame.
 * The destructor withdraws the sink, so the session has to outlive this widget. A language switch
 * takes two steps: state_changed() stores the language, and the LanguageChange event then applies
 * it to the chart and the tool row.
 */
#include "app/live_chart.h"

#include <QEvent>
#include <QVBoxLayout>

#include "app/widgets.h"
#include "chart/gui/temperature_chart.h"

namespace kaldo {

LiveChart::LiveChart(LoggerSession& session, QWidget* parent)
    : QWidget(parent), SessionBound(session), language_(session.settings().language) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 0, 14, 8);
  auto* frame = new BorderFrame;
  auto* frame_column = new QVBoxLayout(frame);
  frame_column->setContentsMargins(0, 0, 0, 0);
  frame_column->setSpacing(0);
  chart_ = new TemperatureChart(frame, language_);
  chart_->setObjectName("chart");
  tools_ = std::make_unique<ChartToolRow>(chart_, language_);
  frame_column->addLayout(tools_->layout());
  frame_column->addWidget(chart_, 1);
  column->addWidget(frame);
  // Registered last, because the sink's methods use chart_ without a check.
  session_.set_chart(this);
}

LiveChart::~LiveChart() { session_.set_chart(nullptr); }

void LiveChart::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void LiveChart::state_changed(const SessionState& state) {
  language_ = state.language;
  // Made-up readings must not pass for the instrument's.
  const char* title = state.connection == Connection::demo ? "chart_title_demo" : "chart_title";
  // Redraws only when the title changes, not on every state.
  if (chart_->title_key != title) {
    chart_->title_key = title;
    chart_->redraw();
  }
}

void LiveChart::retranslate() {
  if (chart_->language() == language_) return;
  chart_->set_language(language_);
  tools_->retranslate(language_);
}

void LiveChart::chart_set_samples(std::vector<Sample> samples, bool keep_view) {
  // The width of the view is read before the new samples can move it. A view from 1000 to 4600 is
  // 3600 wide; with a newest sample at 5000 it becomes 1400 to 5000.
  const bool following = keep_view && chart_->follow_latest() && chart_->view_start() &&
                         chart_->view_end() && !samples.empty();
  const double span = following ? *chart_->view_end() - *chart_->view_start() : 0.0;
  // Taken before the move below gives the samples away.
  const std::optional<double> newest =
      following ? std::optional<double>(to_epoch_seconds(samples.back().timestamp)) : std::nullopt;
  chart_->set_samples(std::move(samples), keep_view);
  // A view that follows the newest sample keeps following it, as it does
  // with every appended sample.
  if (newest) chart_->set_view(*newest - span, *newest, true);
}

void LiveChart::chart_append(const Sample& sample) { chart_->append_sample(sample); }

void LiveChart::chart_show_24h() { chart_->show_24h(); }

void LiveChart::chart_set_alarms(const std::vector<AlarmSetting>& alarms) {
  chart_->set_alarms(alarms);
}

void LiveChart::chart_set_gap(double seconds) { chart_->set_gap_seconds(seconds); }

}  // namespace kaldo
