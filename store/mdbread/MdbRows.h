#pragma once
// The rows of a legacy catalogue as virdal-mdb-read hands them to the import:
// one line of text each, on its standard output. Every value is written
// exactly: doubles as their 64 bits, texts as their UTF-16 units, NULL apart
// from an empty text.
//
//   virdal-mdb-read 1
//   ignored HEX               a column the catalogue has no place for (UTF-8, "Таблица.столбец")
//   total SIZES PARTS         the row counts the tables' definitions give
//   s ID P1 … P14             a row of Размеры (a size: 16 hex digits, or -)
//   p KEY CODE T1 … T5 DRAWING ID   a row of Детали (a number or -; a text: u and
//                             4 hex digits a unit, or -)
//   end                       all read
//   error HEX                 the file is refused; the message (UTF-8)

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace virdal::mdbrows {

inline constexpr std::string_view kHeader = "virdal-mdb-read 1";

struct Sizes {
  std::int32_t id = 0;
  std::array<std::optional<double>, 14> р{};
};

struct Parts {
  std::int32_t ключ = 0;
  std::optional<std::int32_t> код_детали;
  std::array<std::optional<std::u16string>, 5> texts;
  std::optional<std::int32_t> номер_чертежа;
  std::optional<std::int32_t> id;
};

struct Ignored {
  std::string column;
};
struct Total {
  std::int64_t sizes = 0, parts = 0;
};
struct End {};
struct Error {
  std::string message;
};

using Line = std::variant<Ignored, Total, Sizes, Parts, End, Error>;

// One line, without its line feed.
std::string Format(const Line& line);

// The line read back; empty when it is not one this format writes.
std::optional<Line> Parse(std::string_view text);

}  // namespace virdal::mdbrows
