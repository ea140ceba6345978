#include "cad/render/Palette.h"

#include <algorithm>

namespace virdal::render {

QColor AciColour(int index) {
  switch (index) {
    case 1: return {255, 0, 0};
    case 2: return {255, 255, 0};
    case 3: return {0, 255, 0};
    case 4: return {0, 255, 255};
    case 5: return {0, 0, 255};
    case 6: return {255, 0, 255};
    case 7: return {255, 255, 255};
    case 8: return {128, 128, 128};
    case 9: return {192, 192, 192};
    default: break;
  }
  if (index >= 250 && index <= 255) {
    static const int greys[] = {51, 91, 132, 173, 214, 255};
    const int g = greys[index - 250];
    return {g, g, g};
  }
  if (index >= 10 && index <= 249) {
    // 24 hues 15° apart, each in five shades, each shade full and half saturated.
    static const int values[] = {255, 204, 153, 127, 76};
    const int hue = ((index - 10) / 10) * 15;
    const int shade = (index % 10) / 2;
    const bool pale = index % 2 == 1;
    return QColor::fromHsv(hue % 360, pale ? 127 : 255, values[shade]).toRgb();
  }
  return {255, 255, 255};
}

namespace {
double Luminance(const QColor& c) {
  return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}
}  // namespace

QColor SchemeColour(int index, ColourScheme scheme) {
  if (scheme == ColourScheme::Screen) return AciColour(index);
  if (index == 7 || index == 255) return Qt::black;
  QColor c = AciColour(index);
  // Keep the hue, but no lighter than a mid tone, so that it reads on white.
  constexpr double kMaxLuminance = 0.42;
  const double l = Luminance(c);
  if (l > kMaxLuminance) {
    const double k = kMaxLuminance / l;
    c = QColor::fromRgbF(static_cast<float>(c.redF() * k), static_cast<float>(c.greenF() * k),
                         static_cast<float>(c.blueF() * k));
  }
  return c;
}

QColor Background(ColourScheme scheme) {
  return scheme == ColourScheme::Screen ? QColor(33, 40, 48) : QColor(Qt::white);
}

}  // namespace virdal::render
