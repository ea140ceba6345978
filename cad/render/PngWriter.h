#pragma once
// A fast PNG writer for drawings: a sheet at 150 dpi is some 17 million
// pixels, nearly all white, in a few dozen colours (antialiased black, green,
// red). Such an image goes out as 8-bit palette PNG with quick compression;
// an image with more colours goes out as 24-bit RGB.

#include <QImage>

#include <vector>

class QIODevice;

namespace virdal::render {

// Writes `image` (any format; converted to RGB32 first when needed) with its
// resolution. `colours`: the colours drawn, kept exact in the palette (white
// always is). Throws std::runtime_error (Russian) when writing fails.
void WriteDrawingPng(const QImage& image, QIODevice& out, const std::vector<QRgb>& colours = {});

}  // namespace virdal::render
