#include "app/connection_bar.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "app/glyphs.h"
#include "app/labels.h"
#include "app/look.h"
#include "app/widgets.h"
#include "chart/gui/ui_fonts.h"

namespace kaldo {

ConnectionBar::ConnectionBar(LoggerSession& session, QWidget* parent)
    : QWidget(parent),
      SessionBound(session),
      connection_(session.state().connection),
      device_(session.state().device),
      language_(session.settings().language) {
  QHBoxLayout* row = new_row();
  setLayout(row);
  const auto caption = [this](const char* key) {
    auto* label = new QLabel;
    captions_.push_back({label, key});
    return label;
  };
  const auto value = [](const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    return label;
  };

  dot_ = new QLabel(glyph_safe(QStringLiteral("●")));
  dot_->setObjectName("status_dot");
  dot_->setFont(ui_font(UI_FONT_FAMILY, 12));
  add_spaced(row, dot_);
  add_spaced(row, caption("state"), 4, 4);
  status_ = value("status_text");
  status_->setFont(ui_font(UI_FONT_FAMILY, 10));
  add_spaced(row, status_, 0, 22);
  device_text_ = value("device_text");
  port_text_ = value("port_text");
  fw_text_ = value("fw_text");
  for (const auto& [key, label] :
       {std::pair{"device", device_text_}, {"port", port_text_}, {"fw", fw_text_}}) {
    add_spaced(row, caption(key));
    add_spaced(row, label, 5, 22);
  }
  row->addStretch(1);
  languages_ = new QComboBox;
  languages_->setObjectName("language_combo");
  for (const auto code : LANGUAGES) languages_->addItem(qs(std::string(code)));
  languages_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  languages_->setMinimumContentsLength(5);
  connect(languages_, &QComboBox::activated, this,
          [this] { emit language_chosen(languages_->currentText()); });
  add_spaced(row, languages_);
  add_spaced(row, caption("language"), 12, 4);
  retranslate();
}

void ConnectionBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void ConnectionBar::state_changed(const SessionState& state) {
  // A switch that was refused shows the language that holds again.
  if (languages_->currentText() != qs(state.language))
    languages_->setCurrentText(qs(state.language));
  if (state.connection == connection_ && state.device == device_ && state.language == language_)
    return;
  connection_ = state.connection;
  device_ = state.device;
  language_ = state.language;
  render();
}

void ConnectionBar::retranslate() {
  if (translated_ == language_) return;
  translated_ = language_;
  for (const Caption& c : captions_) c.label->setText(qtr(language_, c.key));
  render();
}

void ConnectionBar::render() {
  const auto show = [this](const char* status_key, const char* dot, const std::string& device,
                           const std::string& port, const std::string& fw) {
    status_->setText(qtr(language_, status_key));
    set_text_color(dot_, QColor(dot));
    device_text_->setText(qs(device));
    port_text_->setText(qs(port));
    fw_text_->setText(qs(fw));
  };
  const std::string dash = "—";
  switch (connection_) {
    case Connection::lost:
      show("lost_state", ALARM_RED, device_ ? device_->model : dash, device_ ? device_->port : dash,
           device_ ? device_->firmware : dash);
      break;
    case Connection::connected:
      show("connected", "#159447", device_ ? device_->model : dash, device_ ? device_->port : dash,
           device_ ? device_->firmware : dash);
      break;
    case Connection::demo:
      show("demo_mode", "#d28b00", kaldo::tr(language_, "demo"), kaldo::tr(language_, "auto"),
           dash);
      break;
  }
  languages_->setCurrentText(qs(language_));
}

}  // namespace kaldo
