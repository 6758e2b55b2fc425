// Solid, flat-capped probe lines written straight into an image's pixels.
//
// QPainter spends far more on each of a day's twenty thousand short
// segments than on its pixels; this writes only the pixels. A pixel belongs
// to a segment when its centre lies in the segment's rectangle (its length
// by the line width), the far end and one side left out. So vertical pieces
// of one line that meet end to end cover exactly the pixels of one piece
// from the lowest to the highest point, which is what lets the chart draw a
// pixel column's readings as a single stretch without changing the picture.
// Segments reaching far outside the image are first cut to its surroundings.
//
// Measured (bench_chart, a day of 8 x 50,000 samples): the same reduced
// segments through QPainter::drawLines make the whole redraw about 1.7 times
// as long.
#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>

namespace kaldo {

class LineRaster {
 public:
  // Draws on image (32 bits a pixel) in its logical units, lines
  // `device_width` device pixels wide.
  LineRaster(QImage& image, double device_width);

  // Whether the image's pixels can be written here; otherwise draw otherwise.
  bool usable() const { return bits_ != nullptr; }

  void draw(const QLineF& line, QRgb color);

 private:
  void vertical(double x, double y0, double y1, QRgb color);
  void fill(int row, int from, int to, QRgb color);
  void fill_short(int row, int from, int to, QRgb color);
  // Cuts the segment to the image grown by the margin; false when nothing is left.
  bool clip(double& x0, double& y0, double& x1, double& y1) const;

  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
  int width_ = 0, height_ = 0;
  double scale_ = 1, half_ = 1, margin_ = 3;
};

}  // namespace kaldo
