#pragma once
// DXF files of the engine, through dxflib: the writer (tables, blocks, every
// entity on its layer, each dimension with its geometry block) and the reader
// (the template, and drawings read back).
//
// Files are DXF R2000 (AC1015) with $DWGCODEPAGE ANSI_1251: Cyrillic letters
// are written in code page 1251, which AutoCAD, LibreCAD and ezdxf all decode
// from that header; any other non-ASCII character is written as \U+XXXX.

#include "cad/Model.h"

#include <stdexcept>
#include <string>

namespace virdal::cad {

// A DXF file could not be read or written; the message (Russian) names it.
class DxfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the drawing to `path` (UTF-8) through a new temporary file renamed
// over it (WriteFileReplacing): a failure leaves an existing file as it was
// and throws DxfError with the message of every file the program writes.
void WriteDxf(const Drawing& drawing, const std::string& path);
// The bytes WriteDxf writes.
std::string DxfText(const Drawing& drawing);

// Reads a DXF file: layers, line types, text styles, dimension styles,
// blocks (but the dimensions' own *D blocks), model-space entities and the
// current layer, text style and dimension style of the header.
Drawing ReadDxf(const std::string& path);

// Text for a DXF string group in an ANSI_1251 file, and back.
std::string EncodeDxfText(const std::string& utf8);
std::string DecodeDxfText(const std::string& dxf, bool utf8File = false);

}  // namespace virdal::cad
