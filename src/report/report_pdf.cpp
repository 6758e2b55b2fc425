#include "report/report_pdf.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "i18n/i18n.h"
#include "logger/session_listener.h"
#include "model/alarm_kind.h"
#include "model/temperature_text.h"
#include "report/report_chart.h"
#include "report/report_font.h"

namespace kaldo {

namespace {

constexpr int DPI = 300;
constexpr int MAX_GAPS_LISTED = 100;

double mm(double v) { return v * DPI / 25.4; }
double pt(double v) { return v * DPI / 72.0; }

QString qs(const std::string& s) { return QString::fromStdString(s); }

// One piece of a page, drawn at its top; `header` goes first when a page
// break falls before it (a table's heading row).
struct Block {
  using Draw = std::function<void(QPainter&, double top)>;
  Block(double h, Draw d, bool keep = false)
      : height(h), draw(std::move(d)), keep_with_next(keep) {}
  double height = 0;
  Draw draw;
  bool keep_with_next = false;
  std::shared_ptr<Block> header;
};

struct Column {
  QString title;
  double width;  // mm
  Qt::Alignment align = Qt::AlignLeft;
};

class Pages {
 public:
  Pages(QPdfWriter& writer, std::string language, const ReportData& report)
      : writer_(writer), language_(std::move(language)), report_(report) {
    const QRectF page = writer.pageLayout().paintRectPixels(DPI);
    width_ = page.width();
    body_top_ = mm(14);
    body_bottom_ = page.height() - mm(12);
  }

  QString t(std::string_view key, const TrArgs& args = {}) const {
    return qs(tr(language_, key, args));
  }
  double width() const { return width_; }
  QPaintDevice* device() const { return &writer_; }

  void add(Block block) { blocks_.push_back(std::make_shared<Block>(std::move(block))); }
  void space(double height) {
    add({height, [](QPainter&, double) {}});
  }

  // A heading of a section, kept with what follows.
  void section(const QString& title) {
    const QFont font = report_font(10.5, QFont::Bold);
    const double h = QFontMetricsF(font, device()).height();
    space(mm(3));
    add({h + mm(1.5),
         [=, this](QPainter& p, double top) {
           p.setFont(font);
           p.setPen(QColor("#20242a"));
           p.drawText(QRectF(0, top, width_, h), Qt::AlignLeft | Qt::AlignVCenter, title);
           p.setPen(QPen(QColor("#9aa3ad"), pt(0.5)));
           p.drawLine(QPointF(0, top + h + mm(0.5)), QPointF(width_, top + h + mm(0.5)));
         },
         true});
  }

  // Wrapped text over the page's width.
  void paragraph(const QString& text, double size = 8, QColor colour = QColor("#20242a")) {
    const QFont font = report_font(size);
    const QRectF bounds = QFontMetricsF(font, device())
                              .boundingRect(QRectF(0, 0, width_, 1e7), Qt::TextWordWrap, text);
    add({bounds.height() + mm(1), [=, this](QPainter& p, double top) {
           p.setFont(font);
           p.setPen(colour);
           p.drawText(QRectF(0, top, width_, bounds.height() + mm(1)), Qt::TextWordWrap, text);
         }});
  }

  // A table: a heading row repeated on every page it runs onto, then its
  // rows, each as tall as its most wrapped cell.
  void table(const std::vector<Column>& columns, const std::vector<QStringList>& rows,
             const std::function<QColor(std::size_t row, int column)>& colour = {}) {
    const QFont font = report_font(7.5);
    const QFont bold = report_font(7.5, QFont::Bold);
    const double pad = mm(1);
    std::vector<double> widths;
    double total = 0;
    for (const Column& c : columns) total += c.width;
    for (const Column& c : columns) widths.push_back(mm(c.width) * width_ / mm(total));
    // Colours are taken now: the rows' sources are gone when pages are drawn.
    const auto row_block = [=, this](const QStringList& cells, const QFont& f, bool shaded,
                                     std::vector<QColor> colours) {
      const QFontMetricsF fm(f, device());
      double h = fm.height();
      for (int c = 0; c < cells.size() && c < static_cast<int>(widths.size()); ++c) {
        const auto w = widths[static_cast<std::size_t>(c)] - 2 * pad;
        h = std::max(h, fm.boundingRect(QRectF(0, 0, w, 1e7), Qt::TextWordWrap, cells[c]).height());
      }
      h += 2 * pad;
      return Block{h, [=, this](QPainter& p, double top) {
                     if (shaded) p.fillRect(QRectF(0, top, width_, h), QColor("#eef1f5"));
                     p.setFont(f);
                     double x = 0;
                     for (int c = 0; c < cells.size() && c < static_cast<int>(widths.size()); ++c) {
                       const double w = widths[static_cast<std::size_t>(c)];
                       p.setPen(static_cast<std::size_t>(c) < colours.size()
                                    ? colours[static_cast<std::size_t>(c)]
                                    : QColor("#20242a"));
                       p.drawText(QRectF(x + pad, top + pad, w - 2 * pad, h - 2 * pad),
                                  static_cast<int>(columns[static_cast<std::size_t>(c)].align |
                                                   Qt::AlignTop) |
                                      Qt::TextWordWrap,
                                  cells[c]);
                       x += w;
                     }
                     p.setPen(QPen(QColor("#d9dde3"), pt(0.4)));
                     p.drawLine(QPointF(0, top + h), QPointF(width_, top + h));
                   }};
    };
    QStringList titles;
    for (const Column& c : columns) titles << c.title;
    auto header = std::make_shared<Block>(row_block(titles, bold, true, {}));
    Block first = *header;
    first.keep_with_next = true;
    add(std::move(first));
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::vector<QColor> colours;
      for (int c = 0; colour && c < rows[r].size(); ++c) colours.push_back(colour(r, c));
      Block row = row_block(rows[r], font, false, std::move(colours));
      row.header = header;
      add(std::move(row));
    }
  }

  // Lays the blocks onto pages, then draws each page with its head and foot.
  void draw(QPainter& p) {
    std::vector<std::vector<std::pair<double, std::shared_ptr<Block>>>> pages(1);
    double y = body_top_;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const auto& block = blocks_[i];
      // A block kept with the next one goes over with it, and so on down a chain.
      double needed = block->height;
      for (std::size_t k = i; blocks_[k]->keep_with_next && k + 1 < blocks_.size(); ++k)
        needed += blocks_[k + 1]->height;
      if (y + needed > body_bottom_ && !pages.back().empty()) {
        pages.emplace_back();
        y = body_top_;
        if (block->header) {
          pages.back().emplace_back(y, block->header);
          y += block->header->height;
        }
      }
      pages.back().emplace_back(y, block);
      y += block->height;
    }
    const int count = static_cast<int>(pages.size());
    for (int n = 0; n < count; ++n) {
      if (n > 0) writer_.newPage();
      draw_frame(p, n + 1, count);
      for (const auto& [top, block] : pages[static_cast<std::size_t>(n)]) block->draw(p, top);
    }
  }

 private:
  void draw_frame(QPainter& p, int page, int pages) const {
    const QFont font = report_font(7);
    const QFontMetricsF fm(font, device());
    p.setFont(font);
    p.setPen(QColor("#5a626c"));
    QStringList where;
    for (const std::string* s : {&report_.heading.site, &report_.heading.room})
      if (!s->empty()) where << qs(*s);
    const QString head =
        t("report_title") +
        (where.isEmpty() ? QString() : QStringLiteral("  ·  ") + where.join(" · "));
    const QString period = qs(format_date_time(report_.figures.start)) + QStringLiteral(" – ") +
                           qs(format_date_time(report_.figures.end));
    const double h = fm.height();
    p.drawText(QRectF(0, 0, width_ * 0.6, h), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(head, Qt::ElideRight, width_ * 0.6));
    p.drawText(QRectF(width_ * 0.6, 0, width_ * 0.4, h), Qt::AlignRight | Qt::AlignVCenter, period);
    p.setPen(QPen(QColor("#9aa3ad"), pt(0.5)));
    p.drawLine(QPointF(0, h + mm(1)), QPointF(width_, h + mm(1)));
    const double foot = body_bottom_ + mm(4);
    p.drawLine(QPointF(0, foot), QPointF(width_, foot));
    p.setPen(QColor("#5a626c"));
    const QString program = QStringLiteral("%1  ·  %2 %3")
                                .arg(qs(report_.heading.program), t("report_created"),
                                     qs(format_date_time(report_.heading.created)));
    p.drawText(QRectF(0, foot + mm(1), width_ * 0.7, h), Qt::AlignLeft | Qt::AlignVCenter, program);
    p.drawText(
        QRectF(width_ * 0.7, foot + mm(1), width_ * 0.3, h), Qt::AlignRight | Qt::AlignVCenter,
        t("report_page", {{"page", std::to_string(page)}, {"pages", std::to_string(pages)}}));
  }

  QPdfWriter& writer_;
  std::string language_;
  const ReportData& report_;
  double width_ = 0;
  double body_top_ = 0;
  double body_bottom_ = 0;
  std::vector<std::shared_ptr<Block>> blocks_;
};

QString dash_or(const std::string& s) { return s.empty() ? QStringLiteral("—") : qs(s); }

QString temperature(std::optional<double> v) {
  return v ? qs(temperature_digits(*v)) : QStringLiteral("—");
}

QString duration(double seconds) { return qs(format_elapsed(std::round(seconds))); }

QString interval_text(int seconds) {
  return seconds < 60 || seconds % 60 != 0 ? QStringLiteral("%1 s").arg(seconds)
                                           : QStringLiteral("%1 min").arg(seconds / 60);
}

}  // namespace

QByteArray report_pdf(ReportData report, std::string_view language) {
  const std::string lang = normalize_language(language);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
  writer.setResolution(DPI);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
  writer.setCreator(qs(report.heading.program));
  const QString period_text = qs(format_date_time(report.figures.start)) + QStringLiteral(" – ") +
                              qs(format_date_time(report.figures.end));
  writer.setTitle(qs(tr(lang, "report_title")) + QStringLiteral(" ") + period_text);

  Pages pages(writer, lang, report);
  const auto t = [&](std::string_view key, const TrArgs& args = {}) { return pages.t(key, args); };
  const double width = pages.width();
  const bool one_day = report.first == report.last;
  // Times inside one day need no date.
  const auto when = [&](LocalTime time) {
    return one_day && local_date(time) == report.first ? qs(format_time(time))
                                                       : qs(format_date_time(time));
  };

  // Title and heading.
  {
    const QFont title_font = report_font(16, QFont::Bold);
    const QFont period_font = report_font(10.5);
    const double h1 = QFontMetricsF(title_font, &writer).height();
    const double h2 = QFontMetricsF(period_font, &writer).height();
    const QString title = t("report_title");
    pages.add({h1 + h2 + mm(3), [=](QPainter& p, double top) {
                 p.setPen(QColor("#20242a"));
                 p.setFont(title_font);
                 p.drawText(QRectF(0, top, width, h1), Qt::AlignLeft | Qt::AlignVCenter, title);
                 p.setFont(period_font);
                 p.drawText(QRectF(0, top + h1, width, h2), Qt::AlignLeft | Qt::AlignVCenter,
                            period_text);
               }});
    QStringList intervals;
    for (const int s : report.figures.intervals) intervals << interval_text(s);
    const ReportHeading& head = report.heading;
    const std::vector<std::pair<QString, QString>> left{
        {t("report_site"), dash_or(head.site)},
        {t("report_room"), dash_or(head.room)},
        {t("report_computer"), dash_or(head.computer)},
        {t("report_version"), dash_or(head.program)}};
    const std::vector<std::pair<QString, QString>> right{
        {t("report_instrument"), dash_or(head.instrument)},
        {t("report_firmware"), dash_or(head.firmware)},
        {t("report_port"), dash_or(head.port)},
        {t("report_intervals"),
         intervals.isEmpty() ? QStringLiteral("—") : intervals.join(QStringLiteral(", "))}};
    const QFont key_font = report_font(8.5, QFont::Bold);
    const QFont value_font = report_font(8.5);
    const double line = QFontMetricsF(value_font, &writer).height() * 1.25;
    // Each column's keys get the room of the widest of them.
    const auto key_room = [&](const std::vector<std::pair<QString, QString>>& pairs) {
      double widest = 0;
      for (const auto& pair : pairs)
        widest = std::max(widest, QFontMetricsF(key_font, &writer).horizontalAdvance(pair.first));
      return widest + mm(3);
    };
    const double left_keys = key_room(left);
    const double right_keys = key_room(right);
    pages.add({line * 4 + mm(2), [=](QPainter& p, double top) {
                 p.setPen(QColor("#20242a"));
                 const auto column = [&](const auto& pairs, double x, double w, double keys) {
                   for (std::size_t i = 0; i < pairs.size(); ++i) {
                     const double y = top + line * static_cast<double>(i);
                     p.setFont(key_font);
                     p.drawText(QRectF(x, y, keys, line), Qt::AlignLeft | Qt::AlignVCenter,
                                pairs[i].first);
                     p.setFont(value_font);
                     const QFontMetricsF fm(value_font, p.device());
                     p.drawText(QRectF(x + keys, y, w - keys, line),
                                Qt::AlignLeft | Qt::AlignVCenter,
                                fm.elidedText(pairs[i].second, Qt::ElideRight, w - keys));
                   }
                 };
                 column(left, 0, width / 2 - mm(3), left_keys);
                 column(right, width / 2 + mm(3), width / 2 - mm(3), right_keys);
               }});
  }

  // The chart.
  pages.section(t("report_chart"));
  {
    auto shared = std::make_shared<ReportData>();
    shared->samples = std::move(report.samples);
    shared->thresholds = report.thresholds;
    shared->figures.start = report.figures.start;
    shared->figures.end = report.figures.end;
    shared->chart_gap_seconds = report.chart_gap_seconds;
    shared->probe_names = report.probe_names;
    pages.add({mm(82), [=](QPainter& p, double top) {
                 draw_report_chart(p, QRectF(0, top + mm(1), width, mm(80)), *shared, lang);
               }});
  }

  // The figures per probe.
  pages.section(t("report_figures"));
  {
    std::vector<Column> columns{{t("probe"), 44}};
    for (const std::string& name : report.probe_names)
      columns.push_back({qs(name), 17, Qt::AlignRight});
    const auto row = [&](const QString& label, const auto& cell) {
      QStringList cells{label};
      for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) cells << cell(p);
      return cells;
    };
    const auto& probes = report.figures.probes;
    const auto threshold = [&](std::size_t p, bool high) {
      const AlarmSetting a = p < report.thresholds.size() ? report.thresholds[p] : AlarmSetting{};
      const bool on = high ? a.high_enabled : a.low_enabled;
      return on ? qs(temperature_digits(high ? a.high : a.low)) : QStringLiteral("—");
    };
    const std::vector<QStringList> rows{
        row(t("report_low"), [&](std::size_t p) { return threshold(p, false); }),
        row(t("report_high"), [&](std::size_t p) { return threshold(p, true); }),
        row(t("history_min"),
            [&](std::size_t p) {
              return temperature(probes[p].min ? std::optional(probes[p].min->value)
                                               : std::nullopt);
            }),
        row(t("report_min_time"),
            [&](std::size_t p) {
              return probes[p].min ? when(probes[p].min->time) : QStringLiteral("—");
            }),
        row(t("history_max"),
            [&](std::size_t p) {
              return temperature(probes[p].max ? std::optional(probes[p].max->value)
                                               : std::nullopt);
            }),
        row(t("report_max_time"),
            [&](std::size_t p) {
              return probes[p].max ? when(probes[p].max->time) : QStringLiteral("—");
            }),
        row(t("history_mean"), [&](std::size_t p) { return temperature(probes[p].mean); }),
        row(t("report_mkt"), [&](std::size_t p) { return temperature(probes[p].mkt); }),
        row(t("history_readings"),
            [&](std::size_t p) { return QString::number(probes[p].readings); }),
        row(t("report_in_range"),
            [&](std::size_t p) { return duration(probes[p].in_range_seconds); }),
        row(t("report_above"), [&](std::size_t p) { return duration(probes[p].above_seconds); }),
        row(t("report_below"), [&](std::size_t p) { return duration(probes[p].below_seconds); }),
        row(t("report_excursions"),
            [&](std::size_t p) { return QString::number(probes[p].excursions); }),
        row(t("report_longest"),
            [&](std::size_t p) {
              return probes[p].longest ? duration(probes[p].longest->seconds) : QStringLiteral("—");
            }),
        row(t("history_no_data"),
            [&](std::size_t p) { return duration(probes[p].no_data_seconds); }),
    };
    // Time above or below and excursions stand out in red where there are any.
    const std::size_t above_row = 10, excursions_row = 12;
    pages.table(columns, rows, [&](std::size_t r, int c) {
      const std::size_t p = static_cast<std::size_t>(c - 1);
      const bool out = c > 0 && r >= above_row && r <= excursions_row &&
                       (r == above_row        ? probes[p].above_seconds > 0
                        : r == excursions_row ? probes[p].excursions > 0
                                              : probes[p].below_seconds > 0);
      return out ? QColor("#c62828") : QColor("#20242a");
    });
    pages.paragraph(t("report_mkt_note"), 7, QColor("#5a626c"));
  }

  // Alarms with their acknowledgements, as the alarm files hold them.
  pages.section(t("report_alarms"));
  if (report.alarms.empty()) {
    pages.paragraph(t("report_no_alarms"));
  } else {
    std::vector<QStringList> rows;
    for (const AlarmRow& a : report.alarms) {
      const std::optional<AlarmKind> kind = a.known_kind();
      rows.push_back({when(a.time), qs(a.probe), kind ? t(alarm_catalogue_key(*kind)) : qs(a.kind),
                      temperature(a.temperature), temperature(a.threshold), qs(a.description)});
    }
    pages.table({{t("time"), 26},
                 {t("probe"), 14},
                 {t("event"), 36},
                 {t("chart_temp"), 23, Qt::AlignRight},
                 {t("threshold"), 20, Qt::AlignRight},
                 {t("report_description"), 61}},
                rows);
  }

  pages.section(t("report_changes"));
  if (report.changes.empty()) {
    pages.paragraph(t("report_no_changes"));
  } else {
    std::vector<QStringList> rows;
    for (const AuditRow& c : report.changes)
      rows.push_back(
          {when(c.time), qs(c.account), qs(c.setting), qs(c.old_value), qs(c.new_value)});
    pages.table({{t("time"), 28},
                 {t("report_who"), 30},
                 {t("audit_setting"), 40},
                 {t("report_before"), 41},
                 {t("report_after"), 41}},
                rows);
  }

  // Gaps, and files that could not be read in full.
  pages.section(t("report_notes"));
  {
    const auto& gaps = report.figures.gaps;
    if (gaps.empty() && report.notes.empty()) pages.paragraph(t("report_no_gaps"));
    for (std::size_t i = 0; i < gaps.size() && i < MAX_GAPS_LISTED; ++i)
      pages.paragraph(t("report_gap", {{"from", when(gaps[i].start).toStdString()},
                                       {"to", when(gaps[i].end).toStdString()},
                                       {"length", duration(gaps[i].seconds).toStdString()}}));
    if (gaps.size() > MAX_GAPS_LISTED)
      pages.paragraph(
          t("report_more_gaps", {{"count", std::to_string(gaps.size() - MAX_GAPS_LISTED)}}));
    for (const HistoryNote& note : report.notes)
      pages.paragraph(t(note.catalogue_key(),
                        {{"date", format_date(note.day)}, {"count", std::to_string(note.count)}}),
                      8, QColor("#a45d00"));
  }

  // Sign-off: who reviewed it, when, and their signature.
  pages.section(t("report_signoff"));
  {
    const QFont font = report_font(8.5);
    const QStringList labels{t("report_reviewed_by"), t("report_date"), t("report_signature")};
    pages.add({mm(22), [=](QPainter& p, double top) {
                 const double w = (width - mm(8)) / 3;
                 p.setFont(font);
                 for (int i = 0; i < labels.size(); ++i) {
                   const double x = i * (w + mm(4));
                   p.setPen(QColor("#20242a"));
                   p.drawText(QRectF(x, top + mm(1), w, mm(5)), Qt::AlignLeft | Qt::AlignVCenter,
                              labels[i]);
                   p.setPen(QPen(QColor("#20242a"), pt(0.6)));
                   p.drawRect(QRectF(x, top + mm(7), w, mm(13)));
                 }
               }});
  }

  QPainter painter;
  if (!painter.begin(&writer)) return {};
  pages.draw(painter);
  painter.end();
  buffer.close();
  return bytes;
}

}  // namespace kaldo
