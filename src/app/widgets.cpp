#include "app/widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/glyphs.h"
#include "app/labels.h"
#include "app/look.h"
#include "chart/gui/temperature_chart.h"

namespace kaldo {

void set_text_color(QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  w->setPalette(p);
}

namespace {

// Drawn, not a character: the mouse symbol is in few fonts, and finding one
// that has it means loading every fallback font at start-up.
QPixmap mouse_icon(int height, const QColor& color, qreal pixel_ratio) {
  const qreal w = std::round(height * 0.62);
  QPixmap pixmap(QSize(static_cast<int>(w), height) * pixel_ratio);
  pixmap.setDevicePixelRatio(pixel_ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 1.0));
  const QRectF body(0.5, 0.5, w - 1.0, height - 1.0);
  painter.drawRoundedRect(body, body.width() / 2, body.width() / 2);
  const qreal buttons = body.top() + body.height() * 0.4;
  painter.drawLine(QPointF(body.left(), buttons), QPointF(body.right(), buttons));
  painter.drawLine(QPointF(body.center().x(), body.top()), QPointF(body.center().x(), buttons));
  return pixmap;
}

}  // namespace

QHBoxLayout* new_row() {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  return row;
}

void add_spaced(QBoxLayout* row, QWidget* w, int before, int after) {
  if (before > 0) row->addSpacing(before);
  row->addWidget(w);
  if (after > 0) row->addSpacing(after);
}

ChartToolRow::ChartToolRow(TemperatureChart* chart, std::string_view language)
    : row_(new QHBoxLayout) {
  row_->setContentsMargins(6, 4, 6, 4);
  row_->setSpacing(0);
  struct Tool {
    QString text;
    int width_chars;
    int before;
    std::function<void()> action;
    PaddedButton** keep;
  };
  const Tool tools[] = {
      {QStringLiteral("◀"), 4, 2, [chart] { chart->pan(-0.25); }, nullptr},
      {QStringLiteral("−"), 4, 2, [chart] { chart->zoom(1.5); }, nullptr},
      {QString(), 8, 2, [chart] { chart->show_24h(); }, &day_},
      {QStringLiteral("+"), 4, 2, [chart] { chart->zoom(0.67); }, nullptr},
      {QStringLiteral("▶"), 4, 2, [chart] { chart->pan(0.25); }, nullptr},
      {QString(), 9, 8, [chart] { chart->show_all(); }, &all_},
  };
  for (const Tool& tool : tools) {
    auto* button = new PaddedButton(glyph_safe(tool.text), 3, 1, tool.width_chars);
    QObject::connect(button, &QPushButton::clicked, chart, tool.action);
    if (tool.keep) *tool.keep = button;
    row_->addSpacing(tool.before);
    row_->addWidget(button);
    row_->addSpacing(2);
  }
  const QColor hint_color("#666666");
  hint_ = new QLabel;
  set_text_color(hint_, hint_color);
  auto* mouse = new QLabel;
  mouse->setPixmap(
      mouse_icon(hint_->fontMetrics().capHeight() + 3, hint_color, hint_->devicePixelRatioF()));
  row_->addSpacing(8);
  row_->addWidget(mouse);
  row_->addSpacing(6);
  row_->addWidget(hint_);
  row_->addSpacing(8);
  row_->addStretch(1);
  retranslate(language);
}

void ChartToolRow::retranslate(std::string_view language) {
  day_->setText(qtr(language, "chart_24h"));
  all_->setText(qtr(language, "chart_all"));
  hint_->setText(qtr(language, "chart_hint"));
}

QSize ElidedLabel::minimumSizeHint() const {
  const QSize base = QLabel::minimumSizeHint();
  return {fontMetrics().horizontalAdvance(QStringLiteral("MMMM…")), base.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), mode_, r.width());
  setToolTip(shown == text() ? QString() : text());
  style()->drawItemText(&p, r, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                        foregroundRole());
}

PaddedButton::PaddedButton(const QString& text, int pad_x, int pad_y, int width_chars,
                           QWidget* parent)
    : QPushButton(text, parent), pad_x_(pad_x), pad_y_(pad_y), width_chars_(width_chars) {
  setAutoDefault(false);
}

void PaddedButton::set_pad_x(int pad_x) {
  if (pad_x == pad_x_) return;
  pad_x_ = pad_x;
  updateGeometry();
}

QSize PaddedButton::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  const QSize text_size = fm.size(Qt::TextShowMnemonic, text());
  int text_width = std::max(text_size.width(), width_chars_ * fm.horizontalAdvance(u'0'));
  for (const QString& t : reserved_)
    text_width = std::max(text_width, fm.size(Qt::TextShowMnemonic, t).width());
  QStyleOptionButton opt;
  initStyleOption(&opt);
  // Without text the styles skip their fixed minimum width, so the padding
  // alone decides how wide the button is.
  opt.text.clear();
  const QSize content(text_width + 2 * pad_x_, text_size.height() + 2 * pad_y_);
  return style()->sizeFromContents(QStyle::CT_PushButton, &opt, content, this);
}

WeightedSplitter::WeightedSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
  setChildrenCollapsible(false);
  connect(this, &QSplitter::splitterMoved, this, [this] { user_moved_ = true; });
}

void WeightedSplitter::resizeEvent(QResizeEvent* event) {
  if (!user_moved_ && count() > 0 && static_cast<int>(weights_.size()) == count()) {
    const int available = width() - (count() - 1) * handleWidth();
    int natural = 0;
    int total_weight = 0;
    for (int i = 0; i < count(); ++i) {
      natural += widget(i)->sizeHint().width();
      total_weight += weights_[i];
    }
    const int extra = available - natural;
    QList<int> sizes;
    int given = 0;
    for (int i = 0; i < count(); ++i) {
      const int size = i + 1 < count()
                           ? widget(i)->sizeHint().width() + extra * weights_[i] / total_weight
                           : available - given;
      sizes << std::max(size, widget(i)->minimumSizeHint().width());
      given += sizes.back();
    }
    setSizes(sizes);
  }
  QSplitter::resizeEvent(event);
}

void BorderFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QColor(0xb8, 0xbf, 0xc8));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

RowTable::RowTable(const std::vector<Column>& columns, int row_height, int visible_rows,
                   QWidget* parent)
    : QTreeWidget(parent), columns_(columns), row_height_(row_height), visible_rows_(visible_rows) {
  setColumnCount(static_cast<int>(columns_.size()));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  delegate_ = new RowHeightDelegate(row_height_, this);
  setItemDelegate(delegate_);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Fixed);
  QStringList headings;
  for (const auto& c : columns_) headings << c.heading;
  set_headings(headings);
  for (int i = 0; i < columnCount(); ++i) setColumnWidth(i, columns_[i].width);
}

void RowTable::set_headings(const QStringList& headings) {
  setHeaderLabels(headings);
  for (int i = 0; i < columnCount(); ++i) {
    headerItem()->setTextAlignment(i, columns_[i].align | Qt::AlignVCenter);
    if (i < headings.size()) columns_[i].heading = headings[i];
  }
  // No heading is cut at the widths that fitted the old ones.
  if (fitted_) fit_columns();
}

int RowTable::natural_width() const {
  int w = 0;
  for (const auto& c : columns_) w += c.width;
  return w;
}

QSize RowTable::sizeHint() const {
  const int frame = 2 * frameWidth();
  return {natural_width() + frame,
          header()->sizeHint().height() + visible_rows_ * row_height_ + frame};
}

QSize RowTable::minimumSizeHint() const {
  const int frame = 2 * frameWidth();
  return {natural_width() / 3 + frame, header()->sizeHint().height() + 3 * row_height_ + frame};
}

bool RowTable::viewportEvent(QEvent* event) {
  // The viewport narrows when the vertical scroll bar appears, too.
  if (event->type() == QEvent::Resize) fit_columns();
  return QTreeWidget::viewportEvent(event);
}

void RowTable::fit_columns() {
  fitted_ = true;
  const int available = viewport()->width();
  const int n = columnCount();
  // No heading is ever cut: each column is at least as wide as its heading.
  const QFontMetrics heading_metrics(header()->font());
  std::vector<int> least(n);
  for (int i = 0; i < n; ++i)
    least[i] = heading_metrics.horizontalAdvance(columns_[i].heading) + 14;

  // Start from the designed widths, the stretching columns scaled to fill
  // the room left by the fixed ones.
  int fixed = 0;
  int stretching = 0;
  for (const auto& c : columns_) (c.stretch ? stretching : fixed) += c.width;
  std::vector<int> widths(n);
  for (int i = 0; i < n; ++i) {
    const auto& c = columns_[i];
    widths[i] =
        c.stretch ? c.width * std::max(0, available - fixed) / std::max(1, stretching) : c.width;
  }
  // Raise the columns below their heading's width, taking the room from the
  // others in proportion to what they have above theirs.
  for (int pass = 0; pass < n; ++pass) {
    int missing = 0;
    int slack = 0;
    for (int i = 0; i < n; ++i) {
      if (widths[i] < least[i]) {
        missing += least[i] - widths[i];
        widths[i] = least[i];
      } else {
        slack += widths[i] - least[i];
      }
    }
    if (missing == 0 || slack == 0) break;
    const int take = std::min(missing, slack);
    for (int i = 0; i < n; ++i)
      if (widths[i] > least[i]) widths[i] -= (widths[i] - least[i]) * take / slack;
  }
  int used = 0;
  for (int w : widths) used += w;
  // Rounding leftovers go to the last stretching column, so no gap remains.
  for (int i = n - 1; i >= 0; --i) {
    if (columns_[i].stretch) {
      widths[i] += std::max(0, available - used);
      break;
    }
  }
  for (int i = 0; i < n; ++i) setColumnWidth(i, widths[i]);
  // Wrapped rows take the height their text needs at the new widths.
  if (wordWrap()) scheduleDelayedItemsLayout();
}

void RowTable::set_wrapping(bool wrap) {
  setWordWrap(wrap);
  setUniformRowHeights(!wrap);
  setTextElideMode(wrap ? Qt::ElideNone : Qt::ElideRight);
  delegate_->set_wrapping(wrap ? this : nullptr);
}

QSize RowHeightDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const QSize natural = QStyledItemDelegate::sizeHint(option, index);
  int height = height_;
  if (wrapping_ != nullptr) {
    // The text's height at the column's width, as the view will wrap it.
    const int width = std::max(20, wrapping_->columnWidth(index.column()) - 10);
    const QRect text =
        QFontMetrics(option.font)
            .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, index.data().toString());
    height = std::max(height, text.height() + 10);
  }
  return {natural.width(), height};
}

void RowTable::set_row_height(int height) {
  if (height == row_height_) return;
  row_height_ = height;
  delegate_->set_height(height);
  emit delegate_->sizeHintChanged(QModelIndex());
  updateGeometry();
}

void RowTable::define_tag(const QString& tag, const QColor& fg, const QColor& bg) {
  tags_.push_back({tag, fg, bg});
}

void define_entry_tags(RowTable& table) {
  table.define_tag("alarm", QColor(ALARM_RED));
  table.define_tag("warn", QColor("#a45d00"));
  table.define_tag("info", QColor("#245cb5"));
}

void RowTable::set_row_tag(QTreeWidgetItem* item, const QString& tag) {
  const auto it =
      std::find_if(tags_.begin(), tags_.end(), [&](const Tag& t) { return t.name == tag; });
  for (int i = 0; i < columnCount(); ++i) {
    item->setForeground(i, it != tags_.end() && it->fg.isValid() ? QBrush(it->fg) : QBrush());
    item->setBackground(i, it != tags_.end() && it->bg.isValid() ? QBrush(it->bg) : QBrush());
  }
  item->setData(0, Qt::UserRole, tag);
}

QString RowTable::row_tag(const QTreeWidgetItem* item) {
  return item->data(0, Qt::UserRole).toString();
}

}  // namespace kaldo
