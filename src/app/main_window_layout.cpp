// The window's look, its widget tree and the language switch.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/glyphs.h"
#include "app/labels.h"
#include "app/main_window.h"
#include "app/qt_language.h"
#include "app/widgets.h"
#include "chart/gui/temperature_chart.h"
#include "chart/gui/ui_fonts.h"

namespace kaldo {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A widget in a row with room before and after it, in pixels.
void add(QBoxLayout* row, QWidget* w, int before = 0, int after = 0, int stretch = 0) {
  if (before > 0) row->addSpacing(before);
  row->addWidget(w, stretch);
  if (after > 0) row->addSpacing(after);
}

QHBoxLayout* new_row() {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  return row;
}

}  // namespace

void MainWindow::_setup_style() {
  // The platform's own theme where Qt has one; Fusion with its light palette
  // elsewhere, so the row colours read the same on every desktop.
  const QStringList available = QStyleFactory::keys();
  QString chosen;
  for (const char* native : {"windows11", "windowsvista", "macos"}) {
    if (available.contains(QString::fromLatin1(native), Qt::CaseInsensitive)) {
      chosen = QString::fromLatin1(native);
      break;
    }
  }
  const bool native = !chosen.isEmpty();
  if (!native) chosen = QStringLiteral("Fusion");
  if (QApplication::style()->name().compare(chosen, Qt::CaseInsensitive) != 0) {
    if (QStyle* style = QApplication::setStyle(chosen); style && !native)
      QApplication::setPalette(style->standardPalette());
  }
  QApplication::setFont(ui_font("Segoe UI", 9));
}

void MainWindow::_build_ui() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const auto text_label = [this](std::string_view key, const char* suffix = "") {
    return new QLabel(qs(_t(key) + suffix));
  };
  const auto bound_label = [](TextVar& var) {
    auto* label = new QLabel;
    var.bind(label);
    return label;
  };

  // Top area: status row, info row, toolbar.
  auto* top = new QFrame;
  auto* top_column = new QVBoxLayout(top);
  top_column->setContentsMargins(14, 10, 14, 6);
  top_column->setSpacing(0);

  auto* status_row = new_row();
  status_dot_ = new QLabel(glyph_safe(QStringLiteral("●")));
  status_dot_->setObjectName("status_dot");
  status_dot_->setFont(ui_font("Segoe UI", 12));
  set_text_color(status_dot_, QColor("#d28b00"));
  add(status_row, status_dot_);
  add(status_row, text_label("state"), 4, 4);
  auto* state_label = bound_label(status_var_);
  state_label->setFont(ui_font("Segoe UI", 10));
  add(status_row, state_label, 0, 22);
  const std::pair<const char*, TextVar*> identity[] = {
      {"device", &device_var_}, {"port", &port_var_}, {"fw", &fw_var_}};
  for (const auto& [key, var] : identity) {
    add(status_row, text_label(key));
    add(status_row, bound_label(*var), 5, 22);
  }
  status_row->addStretch(1);
  language_combo_ = new QComboBox;
  language_combo_->setObjectName("language_combo");
  for (const auto code : LANGUAGES) language_combo_->addItem(qs(std::string(code)));
  language_combo_->setCurrentText(qs(session_->settings().language));
  language_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  language_combo_->setMinimumContentsLength(5);
  connect(language_combo_, &QComboBox::activated, this, [this] { _change_language(); });
  add(status_row, language_combo_);
  add(status_row, text_label("language"), 12, 4);
  top_column->addLayout(status_row);

  top_column->addSpacing(8);
  auto* info_row = new_row();
  add(info_row, text_label("save_folder"));
  auto* path_label = new ElidedLabel(Qt::ElideMiddle);
  path_var_.bind(path_label);
  add(info_row, path_label, 6, 18);
  add(info_row, text_label("interval"));
  interval_combo_ = new QComboBox;
  interval_combo_->setObjectName("interval_combo");
  for (int seconds : ALLOWED_INTERVALS) interval_combo_->addItem(qs(interval_label(seconds, session_->settings().language)));
  const auto chosen =
      std::find(ALLOWED_INTERVALS.begin(), ALLOWED_INTERVALS.end(), session_->settings().interval_seconds);
  if (chosen != ALLOWED_INTERVALS.end())
    interval_combo_->setCurrentIndex(static_cast<int>(chosen - ALLOWED_INTERVALS.begin()));
  interval_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  interval_combo_->setMinimumContentsLength(9);
  connect(interval_combo_, &QComboBox::activated, this, [this] { _change_interval(); });
  add(info_row, interval_combo_, 6, 18);
  add(info_row, text_label("session_time", ":"), 0, 4);
  auto* session_label = bound_label(session_var_);
  session_label->setFont(ui_font("Segoe UI", 10, QFont::Bold));
  add(info_row, session_label, 0, 16);
  add(info_row, text_label("next_save", ":"), 0, 4);
  auto* next_save_label = bound_label(next_save_var_);
  // Room for the widest countdown, so the row does not shift as it changes.
  next_save_label->setMinimumWidth(next_save_label->fontMetrics().horizontalAdvance("9999 s"));
  add(info_row, next_save_label, 0, 16);
  add(info_row, text_label("measurements", ":"), 0, 4);
  add(info_row, bound_label(measurements_var_));
  info_row->addStretch(1);
  top_column->addLayout(info_row);

  top_column->addSpacing(9);
  auto* toolbar = new_row();
  auto* toggle = new PaddedButton({}, 12, 8);
  toggle->setFont(ui_font("Segoe UI", 10, QFont::Bold));
  toggle->reserve_texts({glyph_safe(qs(_t("start_logging"))), glyph_safe(qs(_t("stop_logging")))});
  connect(toggle, &QPushButton::clicked, this, [this] { _toggle_logging(); });
  toggle_btn_ = toggle;
  toggle_btn_->setObjectName("toggle_button");
  add(toolbar, toggle_btn_, 0, 8);
  const std::pair<const char*, void (MainWindow::*)()> actions[] = {
      {"alarms", &MainWindow::_open_alarm_dialog},
      {"choose_folder", &MainWindow::_choose_data_dir},
      {"save_as", &MainWindow::_save_as},
      {"history", &MainWindow::_open_history},
      {"open_folder", &MainWindow::_open_folder},
      {"about", &MainWindow::_show_about}};
  for (std::size_t i = 0; i < std::size(actions); ++i) {
    auto* button = new PaddedButton(qs(_t(actions[i].first)), 11, 7);
    button->setFont(ui_font("Segoe UI", 10));
    button->setObjectName(QString::fromLatin1(actions[i].first) + "_button");
    connect(button, &QPushButton::clicked, this, [this, f = actions[i].second] { (this->*f)(); });
    add(toolbar, button, 0, i + 1 < std::size(actions) ? 8 : 0);
  }
  toolbar->addStretch(1);
  top_column->addLayout(toolbar);
  column->addWidget(top);

  column->addSpacing(4);
  auto* rule = new QFrame;
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  column->addWidget(rule);

  // Shown only while a found instrument is lost.
  banner_ = new QLabel;
  banner_->setObjectName("lost_banner");
  banner_->setFont(ui_font("Segoe UI", 11, QFont::Bold));
  banner_->setStyleSheet(
      "QLabel { background: #c62828; color: white; padding: 7px 12px; border-radius: 3px; }");
  banner_->setWordWrap(true);
  auto* banner_box = new QWidget;
  auto* banner_row = new QHBoxLayout(banner_box);
  banner_row->setContentsMargins(14, 8, 14, 0);
  banner_row->addWidget(banner_);
  banner_box->hide();
  column->addWidget(banner_box);

  // Probe table and event list side by side; extra width goes 3 to 2.
  auto* panes = new QWidget;
  auto* panes_row = new QHBoxLayout(panes);
  panes_row->setContentsMargins(14, 10, 14, 8);
  auto* splitter = new WeightedSplitter;
  splitter->set_weights({3, 2});
  const auto center = Qt::AlignHCenter;
  table_ = new RowTable({{qs(_t("probe")), 90, center, true},
                        {qs(_t("temperature")), 150, center, true},
                        {qs(_t("low_alarm")), 150, center, true},
                        {qs(_t("high_alarm")), 150, center, true},
                        {qs(_t("status")), 190, center, true}},
                       ROW_HEIGHT, 8);
  table_->setObjectName("probe_table");
  table_->setFont(ui_font("Segoe UI", 10));
  table_->header()->setFont(ui_font("Segoe UI", 10, QFont::Bold));
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  table_->define_tag("ok", QColor("#177c36"));
  table_->define_tag("alarm", QColor("#d11e1e"), QColor("#fdeaea"));
  table_->define_tag("missing", QColor("#666666"));
  table_->define_tag("invalid", QColor("#b56a00"));
  table_->define_tag("stale", QColor("#8a8a8a"), QColor("#f1f1f1"));
  for (int i = 0; i < MAX_PROBES; ++i) {
    const QString id = QStringLiteral("S%1").arg(i + 1);
    const AlarmSetting a =
        i < static_cast<int>(session_->settings().alarms.size()) ? session_->settings().alarms[i] : AlarmSetting{};
    auto* item =
        new QTreeWidgetItem({id, QStringLiteral("—"), qs(alarm_text(a.low_enabled, a.low, session_->settings().language)),
                             qs(alarm_text(a.high_enabled, a.high, session_->settings().language)), QStringLiteral("—")});
    for (int c = 0; c < table_->columnCount(); ++c)
      item->setTextAlignment(c, table_->column_alignment(c) | Qt::AlignVCenter);
    item->setData(0, Qt::UserRole + 1, id);
    table_->addTopLevelItem(item);
  }
  splitter->addWidget(table_);

  auto* event_box = new QWidget;
  auto* event_column = new QVBoxLayout(event_box);
  event_column->setContentsMargins(0, 0, 0, 0);
  event_column->setSpacing(0);
  auto* event_title = text_label("events");
  event_title->setFont(ui_font("Segoe UI", 10, QFont::Bold));
  auto* event_title_row = new_row();
  event_title_row->addWidget(event_title);
  event_title_row->addStretch(1);
  _add_acknowledge_button(event_title_row, event_title);
  event_column->addLayout(event_title_row);
  event_column->addSpacing(5);
  // One row fewer than the probe table leaves room for the title, so both
  // boxes end on the same line; the list fills whatever height it gets.
  events_ = new RowTable({{qs(_t("time")), 85, center, false},
                         {qs(_t("probe")), 65, center, false},
                         {qs(_t("event")), 330, Qt::AlignLeft, true}},
                        ROW_HEIGHT, 7);
  events_->setObjectName("event_list");
  events_->set_wrapping(true);
  events_->setFont(ui_font("Segoe UI", 10));
  events_->header()->setFont(ui_font("Segoe UI", 10, QFont::Bold));
  events_->define_tag("alarm", QColor("#d11e1e"));
  events_->define_tag("info", QColor("#245cb5"));
  events_->define_tag("warn", QColor("#a45d00"));
  event_column->addWidget(events_, 1);
  splitter->addWidget(event_box);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  panes_row->addWidget(splitter);
  panes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The live panes and chart are one page; past days take their place.
  auto* live_page = new QWidget;
  auto* live_column = new QVBoxLayout(live_page);
  live_column->setContentsMargins(0, 0, 0, 0);
  live_column->setSpacing(0);
  live_column->addWidget(panes);

  // Chart frame: the tool row above the chart, all remaining height.
  auto* chart_area = new QWidget;
  auto* chart_area_column = new QVBoxLayout(chart_area);
  chart_area_column->setContentsMargins(14, 0, 14, 8);
  auto* frame = new BorderFrame;
  auto* frame_column = new QVBoxLayout(frame);
  frame_column->setContentsMargins(0, 0, 0, 0);
  frame_column->setSpacing(0);
  if (!chart_) {
    chart_ = new TemperatureChart(frame, session_->settings().language);
    chart_->setObjectName("chart");
  } else {
    chart_->set_language(session_->settings().language);
  }
  frame_column->addLayout(
      chart_tool_row(chart_, qs(_t("chart_24h")), qs(_t("chart_all")), qs(_t("chart_hint"))));
  frame_column->addWidget(chart_, 1);
  chart_->show();
  chart_area_column->addWidget(frame);
  live_column->addWidget(chart_area, 1);
  pages_ = new QStackedWidget;
  pages_->setObjectName("pages");
  pages_->addWidget(live_page);
  history_view_ = nullptr;
  column->addWidget(pages_, 1);

  // Footer.
  auto* footer = new QFrame;
  auto* footer_row = new_row();
  footer->setLayout(footer_row);
  footer_row->setContentsMargins(14, 7, 14, 7);
  footer_mark_ = new QLabel(glyph_safe(QStringLiteral("✓")));
  footer_mark_->setObjectName("footer_mark");
  footer_mark_->setFont(ui_font("Segoe UI", 13, QFont::Bold));
  set_text_color(footer_mark_, QColor("#14843a"));
  add(footer_row, footer_mark_);
  footer_text_ = new ElidedLabel(Qt::ElideRight);
  footer_var_.bind(footer_text_);
  add(footer_row, footer_text_, 7, 20);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::VLine);
  divider->setFrameShadow(QFrame::Sunken);
  add(footer_row, divider, 10, 10);
  add(footer_row, text_label("current_file"));
  file_label_ = bound_label(current_file_var_);
  set_text_color(file_label_, QColor("#14843a"));
  add(footer_row, file_label_, 6, 0);
  footer_row->addStretch(1);
  _add_sound_switch(footer_row);
  add(footer_row, new QLabel(QStringLiteral("v") + QString::fromLatin1(APP_VERSION)));
  column->addWidget(footer);

  setCentralWidget(root);
  if (isVisible()) root->show();
  _fit_rows_to_height();
  _update_toggle_button();
}

void MainWindow::_change_language() {
  const std::string language = normalize_language(language_combo_->currentText().toStdString());
  if (language == session_->settings().language) return;

  const std::optional<HistoryState> history = _history_state();

  // The switch goes on; the box at the end tells the user it was not kept.
  const std::optional<std::string> save_failure = session_->change_language(language);
  use_qt_translation(language);
  setWindowTitle(qs(std::string(APP_NAME) + " — " + _t("app_suffix")));

  // The chart, its samples and view stay; the new tree takes it in.
  chart_->setParent(nullptr);
  // The drop-down that called us lives in the old tree: delete it later.
  if (QWidget* old = takeCentralWidget()) {
    old->hide();
    old->deleteLater();
  }
  _build_ui();

  state_changed();
  if (session_->last_sample()) _refresh_table(*session_->last_sample());
  // The list keeps what happened, now in the new language.
  _render_entries();
  _restore_history(history);
  if (save_failure) _show_save_failure(*save_failure);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  _fit_rows_to_height();
}

void MainWindow::_fit_rows_to_height() {
  // Near the minimum window height the chart would get less than it needs to
  // draw its time axis; the two lists then give up row height (never a row)
  // until everything fits. At ordinary sizes the rows keep their full height.
  if (!table_ || !events_ || !centralWidget() || !centralWidget()->layout()) return;
  QWidget* root = centralWidget();
  const auto with_rows = [&](int row) {
    // Size hints are cached per layout; a new row height must reach them now.
    // An unchanged one keeps the cache: a whole layout pass is most of what
    // this costs at start-up and on every resize.
    if (row != table_->row_height() || row != events_->row_height()) {
      table_->set_row_height(row);
      events_->set_row_height(row);
      for (QLayout* layout : root->findChildren<QLayout*>()) layout->invalidate();
      root->layout()->invalidate();
    }
    return root->layout()->sizeHint().height();
  };
  const int available = height();
  int row = ROW_HEIGHT;
  int needed = with_rows(row);
  while (needed > available && row > MIN_ROW_HEIGHT) needed = with_rows(--row);
}

}  // namespace kaldo
