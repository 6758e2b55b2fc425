#include "app/alarm_dialog.h"

#include <QCheckBox>
#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "chart/chart_colors.h"
#include "chart/gui/ui_fonts.h"
#include "common/decimal_text.h"
#include "i18n/i18n.h"
#include "model/temperature_text.h"

namespace kaldo {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A cell with room around its widget, in pixels.
QWidget* padded(QWidget* w, int left, int top, int right, int bottom,
                Qt::Alignment align = Qt::AlignCenter) {
  auto* cell = new QWidget;
  auto* row = new QHBoxLayout(cell);
  row->setContentsMargins(left, top, right, bottom);
  row->addWidget(w, 0, align);
  return cell;
}

}  // namespace

AlarmDialog::AlarmDialog(QWidget* owner, const std::vector<AlarmSetting>& alarms,
                         SaveAction save_action, std::string_view language_code,
                         MessageBoxFn message_box)
    : QDialog(owner),
      language(normalize_language(language_code)),
      on_save(std::move(save_action)),
      message_box_(std::move(message_box)) {
  if (!message_box_) {
    message_box_ = [lang = language](QWidget* owner, MessageIcon icon, const std::string& title,
                                     const std::string& body) {
      show_message_box(owner, icon, title, body, lang);
    };
  }
  setWindowTitle(qs(t("alarm_title")));
  // Above its owner, and the owner takes no input while it is open.
  setWindowModality(Qt::ApplicationModal);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  // Neither wider nor taller than its contents.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  auto* note = new QLabel(qs(t("alarm_note")));
  note->setFont(ui_font(UI_FONT_FAMILY, 9, QFont::Bold));
  constexpr int COLUMNS = 9;
  grid->addWidget(padded(note, 14, 12, 14, 10, Qt::AlignLeft), 0, 0, 1, COLUMNS);

  const char* heads[] = {"probe",      "probe_name", "probe_in_use", "low_alarm",       "threshold",
                         "high_alarm", "threshold",  "alarm_delay",  "alarm_hysteresis"};
  for (int c = 0; c < COLUMNS; ++c)
    grid->addWidget(padded(new QLabel(qs(t(heads[c]))), 8, 5, 8, 5), 1, c);

  const auto entry = [this](double value) {
    auto* edit = new QLineEdit(qs(temperature_digits(value)));
    // Ten characters of room, as the other fields of the window.
    const QMargins m = edit->textMargins() + edit->contentsMargins();
    edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * 10 + m.left() + m.right() + 8);
    return edit;
  };
  for (int i = 0; i < MAX_PROBES; ++i) {
    const AlarmSetting a =
        i < static_cast<int>(alarms.size()) ? alarms[static_cast<std::size_t>(i)] : AlarmSetting{};
    Row& row = rows[static_cast<std::size_t>(i)];
    auto* label = new QLabel(QStringLiteral("S%1").arg(i + 1));
    QPalette palette = label->palette();
    palette.setColor(
        QPalette::WindowText,
        QColor(QString::fromLatin1(COLORS[static_cast<std::size_t>(i)].data(),
                                   static_cast<int>(COLORS[static_cast<std::size_t>(i)].size()))));
    label->setPalette(palette);
    row.name = new QLineEdit(qs(a.name));
    row.name->setCursorPosition(0);  // a long place shows its beginning
    row.name->setObjectName(QStringLiteral("name_%1").arg(i + 1));
    // Room for about 24 characters; a longer place scrolls in its box.
    row.name->setFixedWidth(row.name->fontMetrics().averageCharWidth() * 24 + 16);
    row.in_use = new QCheckBox;
    row.in_use->setChecked(a.in_use);
    row.low_enabled = new QCheckBox;
    row.low_enabled->setChecked(a.low_enabled);
    row.low = entry(a.low);
    row.high_enabled = new QCheckBox;
    row.high_enabled->setChecked(a.high_enabled);
    row.high = entry(a.high);
    row.delay = new QSpinBox;
    row.delay->setRange(0, DELAY_MINUTES_HIGHEST);
    row.delay->setValue(std::clamp(a.delay_minutes, 0, DELAY_MINUTES_HIGHEST));
    row.hysteresis = entry(a.hysteresis);
    const int r = 2 + i;
    grid->addWidget(padded(label, 8, 4, 8, 4), r, 0);
    grid->addWidget(padded(row.name, 8, 0, 8, 0), r, 1);
    grid->addWidget(padded(row.in_use, 0, 0, 0, 0), r, 2);
    grid->addWidget(padded(row.low_enabled, 0, 0, 0, 0), r, 3);
    grid->addWidget(padded(row.low, 8, 0, 8, 0), r, 4);
    grid->addWidget(padded(row.high_enabled, 0, 0, 0, 0), r, 5);
    grid->addWidget(padded(row.high, 8, 0, 8, 0), r, 6);
    grid->addWidget(padded(row.delay, 8, 0, 8, 0), r, 7);
    grid->addWidget(padded(row.hysteresis, 8, 0, 8, 0), r, 8);
  }

  auto* bar = new QWidget;
  auto* buttons = new QHBoxLayout(bar);
  buttons->setContentsMargins(12, 12, 12, 12);
  buttons->setSpacing(0);
  buttons_ = buttons;
  buttons->addStretch(1);
  save_button = new QPushButton(qs(t("save")));
  cancel_button = new QPushButton(qs(t("cancel")));
  save_button->setDefault(true);
  buttons->addWidget(save_button);
  buttons->addSpacing(8);
  buttons->addWidget(cancel_button);
  grid->addWidget(bar, 10, 0, 1, COLUMNS);

  connect(save_button, &QPushButton::clicked, this, [this] { save(); });
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

void AlarmDialog::add_notifications_button(std::function<void()> open) {
  if (notifications_button != nullptr || buttons_ == nullptr) return;
  notifications_button = new QPushButton(qs(t("notify_menu")));
  notifications_button->setObjectName("notifications_button");
  buttons_->insertWidget(0, notifications_button);
  connect(notifications_button, &QPushButton::clicked, this, std::move(open));
}

// QObject::tr would hide the catalogue lookup here.
std::string AlarmDialog::t(std::string_view key) const { return kaldo::tr(language, key); }

double AlarmDialog::parse_float(const std::string& text) {
  const auto value = parse_decimal(text, {.decimal_comma = true});
  if (!value) throw std::invalid_argument("not a number: '" + text + "'");
  return *value;
}

std::string AlarmDialog::field_error(int probe, const QLineEdit* field,
                                     const std::string& problem) const {
  const Row& row = rows[static_cast<std::size_t>(probe)];
  const char* key = field == row.low          ? "low_threshold_field"
                    : field == row.high       ? "high_threshold_field"
                    : field == row.hysteresis ? "hysteresis_field"
                                              : "name_field";
  return "S" + std::to_string(probe + 1) + ", " + t(key) + ": " + problem;
}

std::optional<double> AlarmDialog::read_field(int probe, QLineEdit* field,
                                              std::string& error) const {
  const QString text = field->text();
  if (const auto value = parse_decimal(text.toStdString(), {.decimal_comma = true})) return value;
  if (text.trimmed().isEmpty()) {
    error = field_error(probe, field, t("empty_number"));
  } else {
    // A pasted page of text would not fit the box.
    constexpr int SHOWN = 24;
    QString shown = text;
    if (shown.size() > SHOWN) {
      const int cut = shown.at(SHOWN - 1).isHighSurrogate() ? SHOWN - 1 : SHOWN;
      shown = shown.left(cut) + QStringLiteral("…");
    }
    error = field_error(probe, field,
                        kaldo::tr(language, "not_a_number", {{"text", shown.toStdString()}}));
  }
  return std::nullopt;
}

void AlarmDialog::save() {
  std::vector<AlarmSetting> result;
  std::string error;
  QLineEdit* wrong = nullptr;
  for (int i = 0; i < MAX_PROBES && !wrong; ++i) {
    const Row& row = rows[static_cast<std::size_t>(i)];
    // Both texts are read before any check: a text that is no number wins.
    const std::optional<double> read_low = read_field(i, row.low, error);
    const std::optional<double> read_high =
        read_low ? read_field(i, row.high, error) : std::nullopt;
    if (!read_low || !read_high) {
      wrong = read_low ? row.high : row.low;
      break;
    }
    const std::optional<double> read_hysteresis = read_field(i, row.hysteresis, error);
    if (!read_hysteresis) {
      wrong = row.hysteresis;
      break;
    }
    const AlarmSetting alarm{row.low_enabled->isChecked(),
                             *read_low,
                             row.high_enabled->isChecked(),
                             *read_high,
                             row.name->text().trimmed().toStdString(),
                             row.in_use->isChecked(),
                             row.delay->value(),
                             *read_hysteresis};
    switch (const AlarmFault fault = alarm_fault(alarm)) {
      case AlarmFault::low_not_below_high:
        // Two fields at fault: the probe alone is named, the low one is focused.
        wrong = row.low;
        error = "S" + std::to_string(i + 1) + ": " + t("low_below_high");
        break;
      case AlarmFault::low_out_of_range:
      case AlarmFault::high_out_of_range:
        wrong = fault == AlarmFault::low_out_of_range ? row.low : row.high;
        error = field_error(i, wrong, t("threshold_range"));
        break;
      case AlarmFault::name_too_long:
      case AlarmFault::name_not_text:
        wrong = row.name;
        error = field_error(
            i, wrong, t(fault == AlarmFault::name_too_long ? "name_too_long" : "name_not_text"));
        break;
      case AlarmFault::delay_out_of_range:
        // The box holds 0 to 60 only; kept for a setting given from elsewhere.
        wrong = nullptr;
        error = "S" + std::to_string(i + 1) + ", " + t("delay_field") + ": " + t("delay_range");
        message_box_(this, MessageIcon::error, t("bad_thresholds"), error);
        return;
      case AlarmFault::hysteresis_out_of_range:
        wrong = row.hysteresis;
        error = field_error(i, wrong, t("hysteresis_range"));
        break;
      case AlarmFault::none:
        result.push_back(alarm);
        break;
    }
  }
  if (wrong) {
    // The field is ready for a new value once the box is closed.
    wrong->setFocus(Qt::OtherFocusReason);
    wrong->selectAll();
    message_box_(this, MessageIcon::error, t("bad_thresholds"), error);
    return;
  }
  if (!on_save || on_save(result)) accept();
}

}  // namespace kaldo
