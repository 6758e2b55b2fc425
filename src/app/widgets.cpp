#include "app/widgets.h"

#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <algorithm>

namespace kaldo {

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
  setItemDelegate(new RowHeightDelegate(row_height_, this));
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
  for (int i = 0; i < columnCount(); ++i)
    headerItem()->setTextAlignment(i, columns_[i].align | Qt::AlignVCenter);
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
  const int available = viewport()->width();
  int fixed = 0;
  int stretching = 0;
  for (const auto& c : columns_) (c.stretch ? stretching : fixed) += c.width;
  // Fixed columns give way only when even they do not fit.
  const double fixed_scale = fixed > 0 && available < fixed + stretching / 3
                                 ? std::max(0.3, double(available - stretching / 3) / fixed)
                                 : 1.0;
  const int room = std::max(0, available - int(fixed * fixed_scale));
  int used = 0;
  int last_stretch = -1;
  for (int i = 0; i < columnCount(); ++i) {
    const auto& c = columns_[i];
    int w =
        c.stretch ? (stretching > 0 ? c.width * room / stretching : 0) : int(c.width * fixed_scale);
    if (c.stretch) last_stretch = i;
    setColumnWidth(i, std::max(16, w));
    used += std::max(16, w);
  }
  // Rounding leftovers go to the last stretching column, so no gap remains.
  if (last_stretch >= 0 && used < available)
    setColumnWidth(last_stretch, columnWidth(last_stretch) + available - used);
}

void RowTable::define_tag(const QString& tag, const QColor& fg, const QColor& bg) {
  tags_.push_back({tag, fg, bg});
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
