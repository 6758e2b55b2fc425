// Small widgets the main window is built from.
#pragma once

#include <QBoxLayout>
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <string_view>
#include <vector>

namespace kaldo {

class TemperatureChart;

// The text colour of a label or an editable field.
void set_text_color(QWidget* w, const QColor& color);

// A row of widgets without margins or spacing of its own: the room between
// them is given widget by widget.
QHBoxLayout* new_row();
// A widget in a row with room before and after it, in pixels.
void add_spaced(QBoxLayout* row, QWidget* w, int before = 0, int after = 0);

class PaddedButton;

// The tool row above a chart: pan, zoom, the 24 h and whole-range views and
// the mouse hint, acting on `chart`. Its texts follow retranslate.
class ChartToolRow {
 public:
  ChartToolRow(TemperatureChart* chart, std::string_view language);
  // Goes into the chart's frame, which then owns it.
  QHBoxLayout* layout() const { return row_; }
  void retranslate(std::string_view language);

 private:
  QHBoxLayout* row_;
  PaddedButton* day_ = nullptr;
  PaddedButton* all_ = nullptr;
  QLabel* hint_ = nullptr;
};

// A label that shortens its text with "…" instead of forcing the row wider;
// the whole text shows as a tooltip when it does not fit.
class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr)
      : QLabel(parent), mode_(mode) {}
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::TextElideMode mode_;
};

// A push button with extra room around its text, in pixels, and an optional
// minimum width measured in average characters of its font.
class PaddedButton : public QPushButton {
 public:
  PaddedButton(const QString& text, int pad_x, int pad_y, int width_chars = 0,
               QWidget* parent = nullptr);
  // Texts the button will show in turn: its width fits the widest, so the
  // buttons after it stay put when its text changes.
  void reserve_texts(const QStringList& texts) { reserved_ = texts; }
  // The room left and right of the text; a row that is short of width
  // takes some of it back.
  int pad_x() const { return pad_x_; }
  void set_pad_x(int pad_x);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  QStringList reserved_;
  int pad_x_;
  int pad_y_;
  int width_chars_;
};

// A horizontal split pane whose panes start at their natural widths and share
// any difference from the available width by weight. Once the user drags the
// divider, the split is theirs.
class WeightedSplitter : public QSplitter {
 public:
  explicit WeightedSplitter(QWidget* parent = nullptr);
  void set_weights(std::vector<int> weights) { weights_ = std::move(weights); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<int> weights_;
  bool user_moved_ = false;
};

// A frame with a plain one-pixel border in a soft colour.
class BorderFrame : public QFrame {
 public:
  explicit BorderFrame(QWidget* parent = nullptr) : QFrame(parent) {
    setContentsMargins(1, 1, 1, 1);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A list view of fixed-height rows whose columns keep their designed
// proportions: the widths given are the natural ones; when the view is wider
// or narrower, the stretching columns share the difference in proportion.
class RowTable : public QTreeWidget {
 public:
  struct Column {
    QString heading;
    int width;
    Qt::Alignment align;
    bool stretch;
  };
  RowTable(const std::vector<Column>& columns, int row_height, int visible_rows,
           QWidget* parent = nullptr);
  // New headings (a language switch): the columns fit them again.
  void set_headings(const QStringList& headings);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The text colour and background of each tag; rows carry one tag.
  void define_tag(const QString& tag, const QColor& fg, const QColor& bg = {});
  void set_row_tag(QTreeWidgetItem* item, const QString& tag);
  static QString row_tag(const QTreeWidgetItem* item);
  Qt::Alignment column_alignment(int column) const { return columns_[column].align; }
  // Long texts wrap onto more lines (the row grows) instead of being cut.
  void set_wrapping(bool wrap);
  int row_height() const { return row_height_; }
  void set_row_height(int height);

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  void fit_columns();
  int natural_width() const;

  std::vector<Column> columns_;
  class RowHeightDelegate* delegate_;
  int row_height_;
  int visible_rows_;
  bool fitted_ = false;  // the columns have been fitted to a width once
  struct Tag {
    QString name;
    QColor fg;
    QColor bg;
  };
  std::vector<Tag> tags_;
};

// The tags of event entries, "info", "warn" and "alarm" (entry_tag_name), in
// the colours every list of events shows them in.
void define_entry_tags(RowTable& table);

// Gives every row the same height, or at least that height where texts of
// a wrapping view need more.
class RowHeightDelegate : public QStyledItemDelegate {
 public:
  RowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  void set_height(int height) { height_ = height; }
  void set_wrapping(const QTreeWidget* view) { wrapping_ = view; }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int height_;
  const QTreeWidget* wrapping_ = nullptr;
};

}  // namespace kaldo
