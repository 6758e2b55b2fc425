// Solid, flat-capped probe lines written straight into an image's pixels.
//
// QPainter spends far more on each of a day's twenty thousand short
// segments than on its pixels; this writes only the pixels. A pixel belongs
// to a segment when its centre lies in the segment's rectangle (its length
// by the line width), the far end and one side left out. So vertical pieces
// of one line that meet end to end cover exactly the pixels of one piece
// from the lowest to the highest point, which is what lets the chart draw a
// pixel column's readings as a single stretch without changing the picture.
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
  void span(int row, double xl, double xr, QRgb color);

  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
  int width_ = 0, height_ = 0;
  double scale_ = 1, half_ = 1;
};

}  // namespace kaldo
