#pragma once
// Jet 4 text values as stored in a row.

#include <cstddef>
#include <optional>
#include <string>

namespace virdal {

// Decodes a Jet 4 text value: UCS-2 little-endian, or "compressed unicode"
// (0xFF 0xFE, then runs of one-byte characters and of UCS-2 characters, each
// 0x00 switching from one kind of run to the other). Empty when the bytes are
// not a whole text.
std::optional<std::u16string> DecodeJetText(const unsigned char* bytes, std::size_t size);

}  // namespace virdal
