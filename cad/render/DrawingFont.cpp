#include "DrawingFont.h"

#include <QFontMetricsF>
#include <QStringList>

namespace virdal::render {

QFont DrawingFont() {
  // The condensed face by its own family name, so that SVG files name it too.
  QFont font;
  font.setFamilies(QStringList() << QStringLiteral("DejaVu Sans Condensed") << QStringLiteral("DejaVu Sans"));
  font.setStretch(QFont::Condensed);
  font.setStyle(QFont::StyleOblique);
  font.setPixelSize(kFontReferenceSize);
  // Metrics must scale linearly from the reference size to any zoom.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  font.setStyleStrategy(QFont::PreferOutline);
  return font;
}

double CapHeightAtReference() {
  static const double cap = [] {
    const double h = QFontMetricsF(DrawingFont()).capHeight();
    return h > 0 ? h : 0.73 * kFontReferenceSize;
  }();
  return cap;
}

double AdvanceAtReference(const QString& text) {
  return QFontMetricsF(DrawingFont()).horizontalAdvance(text);
}

double TextWidth(const QString& text, double height, double widthFactor) {
  return AdvanceAtReference(text) * FontScaleFor(height) * widthFactor;
}

}  // namespace virdal::render
