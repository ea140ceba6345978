#pragma once
// Jet 4 text values as stored in a row.

#include <QString>

#include <optional>

namespace virdal {

// Decodes a Jet 4 text value: UCS-2 little-endian, or "compressed unicode"
// (0xFF 0xFE, then runs of one-byte characters and of UCS-2 characters, each
// 0x00 switching from one kind of run to the other). Empty when the bytes are
// not a whole text.
std::optional<QString> DecodeJetText(const unsigned char* bytes, int size);

}  // namespace virdal
