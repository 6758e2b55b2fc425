// The probe table: each probe's temperature, thresholds and status, as the
// session shows them; a lost instrument's last real reading greyed, with its
// time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/session_bound.h"
#include "app/widgets.h"

namespace kaldo {

class ProbeTable : public RowTable, private SessionBound {
 public:
  ProbeTable(LoggerSession& session, int row_height, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void state_changed(const SessionState& state) override;
  void reading_shown(const Sample& sample) override;
  void retranslate();
  void render();

  bool lost_ = false;
  std::vector<AlarmSetting> thresholds_;
  std::string language_;
  std::string translated_;  // the language of the headings
  std::optional<Sample> sample_;
};

}  // namespace kaldo
