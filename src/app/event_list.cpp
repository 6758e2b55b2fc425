#include "app/event_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "app/labels.h"
#include "app/look.h"
#include "app/shortcuts.h"
#include "app/widgets.h"
#include "chart/gui/ui_fonts.h"

namespace kaldo {

namespace {

constexpr int MAX_ROWS = static_cast<int>(EventLog::CAPACITY);

}  // namespace

EventList::EventList(LoggerSession& session, int row_height, std::function<void()> on_acknowledge,
                     QWidget* parent)
    : QWidget(parent), SessionBound(session), language_(session.settings().language) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  title_ = new QLabel;
  title_->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  auto* title_row = new_row();
  title_row->addWidget(title_);
  title_row->addStretch(1);
  acknowledge_ = new PaddedButton({}, 10, 3);
  acknowledge_->setObjectName("acknowledge_button");
  acknowledge_->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  acknowledge_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border: 2px solid #8e1414;"
                     " border-radius: 3px; }")
          .arg(ALARM_RED_BACKGROUND) +
      "QPushButton:hover { background: #d83a3a; }"
      "QPushButton:pressed { background: #a51f1f; }"
      // The style's focus frame is lost on the red: a white ring instead of
      // the dark edge, as wide, so that nothing moves.
      "QPushButton:focus { border: 2px solid white; }");
  connect(acknowledge_, &QPushButton::clicked, this, [f = std::move(on_acknowledge)] { f(); });
  title_row->addWidget(acknowledge_);
  column->addLayout(title_row);
  // Shown only inside the panel: without a parent it would be a window.
  acknowledge_->setVisible(session.alerts().unacknowledged());
  column->addSpacing(5);
  // One row fewer than the probe table leaves room for the title, so both
  // boxes end on the same line; the list fills whatever height it gets.
  list_ = new RowTable({{QString(), 85, Qt::AlignHCenter, false},
                        {QString(), 65, Qt::AlignHCenter, false},
                        {QString(), 330, Qt::AlignLeft, true}},
                       row_height, 7);
  list_->setObjectName("event_list");
  list_->set_wrapping(true);
  list_->setFont(ui_font(UI_FONT_FAMILY, 10));
  list_->header()->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  define_entry_tags(*list_);
  column->addWidget(list_, 1);
  retranslate();
}

void EventList::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void EventList::state_changed(const SessionState& state) { language_ = state.language; }

void EventList::retranslate() {
  if (translated_ == language_) return;
  translated_ = language_;
  title_->setText(qtr(language_, "events"));
  acknowledge_->setText(qtr(language_, "acknowledge"));
  bind_shortcut(*acknowledge_, "acknowledge");
  // The list does not move when the button comes and goes.
  title_->setMinimumHeight(acknowledge_->sizeHint().height());
  list_->set_headings({qtr(language_, "time"), qtr(language_, "probe"), qtr(language_, "event")});
  // What happened, in the new language.
  list_->clear();
  for (const LogEntry& entry : session_.entries().newest_first())
    list_->addTopLevelItem(item(entry));
}

void EventList::entry_added(const LogEntry& entry) {
  list_->insertTopLevelItem(0, item(entry));
  while (list_->topLevelItemCount() > MAX_ROWS)
    delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
}

void EventList::entry_repeated(const LogEntry& entry) {
  if (list_->topLevelItemCount() > 0) delete list_->takeTopLevelItem(0);
  list_->insertTopLevelItem(0, item(entry));
}

void EventList::alerts_changed(const AlertUpdate& update) {
  acknowledge_->setVisible(update.unacknowledged);
}

void EventList::alarms_acknowledged(const std::vector<Alarm>&) { acknowledge_->hide(); }

QTreeWidgetItem* EventList::item(const LogEntry& entry) const {
  const QString text = qs(entry_text(entry, translated_));
  const QString probe = qs(entry_probe_text(entry));
  auto* row = new QTreeWidgetItem({qs(format_time(entry.time)), probe, text});
  row->setToolTip(1, probe);
  for (int c = 0; c < list_->columnCount(); ++c)
    row->setTextAlignment(c, list_->column_alignment(c) | Qt::AlignVCenter);
  row->setToolTip(2, text);
  list_->set_row_tag(row, QString::fromLatin1(entry_tag_name(entry.tag)));
  return row;
}

}  // namespace kaldo
