#include "PngWriter.h"

#include <QIODevice>

#include <png.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace virdal::render {

namespace {

struct Sink {
  QIODevice* out;
  bool failed = false;
};

void WriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (sink->out->write(reinterpret_cast<const char*>(data), static_cast<qint64>(length)) !=
      static_cast<qint64>(length)) {
    sink->failed = true;
    png_error(png, "write failed");
  }
}
void Flush(png_structp) {}
void Warning(png_structp, png_const_charp) {}

// Colours to palette indexes through a table of 12-bit colour buckets: close
// antialiasing shades share an entry. The seed colours (the drawing's own)
// come first, so that solid lines and texts keep their exact colour. Returns
// false with more than 256 buckets.
bool Quantize(const QImage& img, const std::vector<QRgb>& seeds, std::vector<std::uint8_t>& indexes,
              std::vector<png_color>& palette) {
  std::vector<std::int16_t> bucket(1 << 12, -1);
  palette.clear();
  auto slot = [&](QRgb c) -> int {
    const int key = ((qRed(c) >> 4) << 8) | ((qGreen(c) >> 4) << 4) | (qBlue(c) >> 4);
    std::int16_t& b = bucket[key];
    if (b < 0) {
      if (palette.size() == 256) return -1;
      b = static_cast<std::int16_t>(palette.size());
      palette.push_back({static_cast<png_byte>(qRed(c)), static_cast<png_byte>(qGreen(c)),
                         static_cast<png_byte>(qBlue(c))});
    }
    return b;
  };
  for (QRgb c : seeds) slot(c);
  const int w = img.width(), h = img.height();
  indexes.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  QRgb lastColour = 0;
  int lastIndex = -1;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    std::uint8_t* outRow = indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    for (int x = 0; x < w; ++x) {
      const QRgb c = row[x];
      if (c != lastColour || lastIndex < 0) {
        lastIndex = slot(c);
        if (lastIndex < 0) return false;
        lastColour = c;
      }
      outRow[x] = static_cast<std::uint8_t>(lastIndex);
    }
  }
  return true;
}

}  // namespace

void WriteDrawingPng(const QImage& source, QIODevice& out, const std::vector<QRgb>& colours) {
  const QImage img = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                         ? source
                         : source.convertToFormat(QImage::Format_RGB32);
  if (img.isNull()) throw std::runtime_error("Нет изображения для записи в PNG");
  std::vector<std::uint8_t> indexes;
  std::vector<png_color> palette;
  std::vector<QRgb> seeds{qRgb(255, 255, 255)};
  for (QRgb c : colours) seeds.push_back(c);
  // volatile: read again after a longjmp from libpng.
  volatile const bool paletted = Quantize(img, seeds, indexes, palette);
  std::vector<png_byte> rgbRow;
  if (!paletted) rgbRow.resize(static_cast<std::size_t>(img.width()) * 3);

  Sink sink{&out};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("Не хватает памяти для записи PNG");
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error(sink.failed ? "Не удалось записать изображение PNG" : "Ошибка кодирования PNG");
  }
  png_set_write_fn(png, &sink, WriteData, Flush);
  // Long white runs: run-length matching at a quick level is both fast and small.
  png_set_compression_level(png, 3);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, paletted ? PNG_FILTER_NONE : PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.width()), static_cast<png_uint_32>(img.height()), 8,
               paletted ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (paletted) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (img.dotsPerMeterX() > 0 && img.dotsPerMeterY() > 0)
    png_set_pHYs(png, info, static_cast<png_uint_32>(img.dotsPerMeterX()),
                 static_cast<png_uint_32>(img.dotsPerMeterY()), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < img.height(); ++y) {
    if (paletted) {
      png_write_row(png, indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width()));
    } else {
      const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        rgbRow[3 * x] = static_cast<png_byte>(qRed(row[x]));
        rgbRow[3 * x + 1] = static_cast<png_byte>(qGreen(row[x]));
        rgbRow[3 * x + 2] = static_cast<png_byte>(qBlue(row[x]));
      }
      png_write_row(png, rgbRow.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
}

}  // namespace virdal::render
