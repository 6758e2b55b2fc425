// The live chart in its frame, under its tool row: the session's chart sink.
// The samples and the view stay across a language switch.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "app/session_bound.h"

namespace kaldo {

class ChartToolRow;
class TemperatureChart;

class LiveChart : public QWidget, private SessionBound, private ChartSink {
 public:
  // Becomes the session's chart until it is destroyed.
  explicit LiveChart(LoggerSession& session, QWidget* parent = nullptr);
  ~LiveChart() override;

  TemperatureChart* chart() const { return chart_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void state_changed(const SessionState& state) override;
  void retranslate();

  void chart_set_samples(std::vector<Sample> samples, bool keep_view) override;
  void chart_append(const Sample& sample) override;
  void chart_show_24h() override;
  void chart_set_alarms(const std::vector<AlarmSetting>& alarms) override;
  void chart_set_gap(double seconds) override;

  std::string language_;
  TemperatureChart* chart_;
  std::unique_ptr<ChartToolRow> tools_;
};

}  // namespace kaldo
