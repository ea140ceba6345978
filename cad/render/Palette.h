#pragma once
// AutoCAD Colour Index numbers to colours, for a dark screen or for paper.

#include <QColor>

namespace virdal::render {

enum class ColourScheme {
  Screen,  // light lines on a dark background, as CAD programs show a drawing
  Paper,   // black on white: colour 7 is black, light colours are darkened
};

// The standard colour of ACI `index` (1 … 255); 7 is white.
QColor AciColour(int index);

// The colour to draw ACI `index` with in `scheme`.
QColor SchemeColour(int index, ColourScheme scheme);

// The sheet's background in `scheme`.
QColor Background(ColourScheme scheme);

}  // namespace virdal::render
