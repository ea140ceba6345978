#pragma once
// Windows-1251, the Russian ANSI code page: the script files for CAD releases
// before Unicode and the strings of DXF files before R2007 use it.

namespace virdal {

// The character of byte `b`; 0 for 0x98, the one byte without a character.
char32_t Cp1251ToUnicode(unsigned char b);

// The byte of character `c`, or -1 when the code page has no place for it.
int UnicodeToCp1251(char32_t c);

}  // namespace virdal
