#pragma once
// The page as the printer gets it: grey by luma, Floyd-Steinberg error diffusion to two levels at the
// page's own size (the printer's dots), and the 24-bit top-down DIB layout a GDI back end takes.
#include <QByteArray>
#include <QImage>

namespace tavorin {

// ITU-R 601-2 luma, per thousand.
inline constexpr int LUMA_RED = 299;
inline constexpr int LUMA_GREEN = 587;
inline constexpr int LUMA_BLUE = 114;
inline constexpr int LUMA_SCALE = 1000;

// The image in RGB (alpha dropped) turned to 8-bit grey, rounded to the nearest level.
QImage to_grey(const QImage& image);

// Two levels by Floyd-Steinberg error diffusion (7/16 right, 3/16 below left, 5/16 below, 1/16 below
// right), rows left to right, a level of 128 or more printing white. The result is Format_Mono with
// index 0 black and index 1 white. A large page is dithered on several threads with the same result.
QImage dither_floyd_steinberg(const QImage& grey);

// The same dots in one plain pass on the calling thread: the measure for the one below.
QImage dither_floyd_steinberg_serial(const QImage& grey);

// The same dots with bands of rows on up to `tasks` threads, each band going on `span` columns at a
// time once the band above is far enough ahead.
QImage dither_floyd_steinberg_wavefront(const QImage& grey, int tasks, int span);

// to_grey, then dither_floyd_steinberg: what every print road sends.
QImage to_print_bitmap(const QImage& page);

// The bitmap a GDI StretchDIBits takes: a 40-byte BITMAPINFOHEADER (little-endian, negative height for
// rows top-down, 24 bits, BI_RGB, no colour table) and rows of blue, green, red bytes, each 0 or 255,
// padded with zero bytes to a multiple of 4.
struct DibBitmap {
  QByteArray header;
  QByteArray bits;
  int width = 0;
  int height = 0;
};
inline constexpr int DIB_HEADER_BYTES = 40;
inline constexpr int DIB_BITS_PER_PIXEL = 24;
int dib_row_bytes(int width);

// _stretch_dibits_to_dc's pixel rules: grey, dither, and lay out as above.
DibBitmap pack_dib(const QImage& image);

}  // namespace tavorin
