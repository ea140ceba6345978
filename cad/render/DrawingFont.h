#pragma once
// The one font every drawing text is set in: a condensed, slanted sans with
// Cyrillic letters, close to the drafting type of Russian drawings.

#include <QFont>
#include <QString>

namespace virdal::render {

// The drawing font at the reference pixel size kFontReferenceSize; texts are
// scaled from it, so that metrics and drawing agree on every device.
inline constexpr int kFontReferenceSize = 100;
QFont DrawingFont();

// Height of the capitals and advance width of `text` at the reference size.
double CapHeightAtReference();
double AdvanceAtReference(const QString& text);

// Sheet units per font pixel for a text whose capitals are `height` high.
inline double FontScaleFor(double height) { return height / CapHeightAtReference(); }

// Width of `text` in sheet units at cap height `height`.
double TextWidth(const QString& text, double height, double widthFactor = 1);

}  // namespace virdal::render
