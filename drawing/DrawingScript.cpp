#include "DrawingScript.h"

#include "Stages.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace virdal {

namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length and the code
// point, or 0 when the bytes there are not well-formed UTF-8 (overlong
// forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, std::uint32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  const std::size_t left = text.size() - i;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t n;
  std::uint32_t min;
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void CheckField(std::string_view text, const char* column, const char* title) {
  std::size_t position = 1;  // in characters, as the user counts them
  for (std::size_t i = 0; i < text.size(); ++position) {
    std::uint32_t cp = 0;
    const std::size_t n = DecodeUtf8(text, i, cp);
    if (n == 0)
      throw std::invalid_argument(std::string("Поле «") + column + "» (" + title +
                                  ") содержит байты, не являющиеся текстом UTF-8 (символ " +
                                  std::to_string(position) +
                                  "): исправьте значение в таблице сверл");
    // C0 controls, DEL and C1 controls: a carriage return or a line feed
    // would end the answer and type the rest as commands.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      char code[8];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(cp));
      throw std::invalid_argument(std::string("Поле «") + column + "» (" + title +
                                  ") содержит управляющий символ U+" + code + " (символ " +
                                  std::to_string(position) +
                                  "), его нельзя передать в командную строку САПР: "
                                  "исправьте значение в таблице сверл");
    }
    i += n;
  }
}

}  // namespace

void CheckPartTexts(const PartTexts& t) {
  CheckField(t.обозначение_детали, "обозначение_детали", "обозначение детали");
  CheckField(t.наименование_детали, "наименование_детали", "наименование детали");
  CheckField(t.наименование_и_марка_материала, "наименование_и_марка_материала",
             "наименование и марка материала");
  CheckField(t.код_материала, "код_материала", "код материала");
  CheckField(t.масса_детали, "масса_детали", "масса детали");
}

std::string BuildDrawingScript(const Sizes& sizes, const PartTexts& texts, char decimalSeparator,
                               DrawingScriptStages& stages) {
  CheckPartTexts(texts);
  std::string script;
  script.reserve(12 * 1024);
  ScriptWriter w(script, decimalSeparator);
  stages[0] = {"main-view-outline", script.size()};
  WriteMainViewOutline(w, sizes);
  stages[1] = {"main-view-dimensions", script.size()};
  WriteMainViewDimensions(w, sizes);
  stages[2] = {"view-b", script.size()};
  WriteViewB(w, sizes);
  stages[3] = {"section-a-a", script.size()};
  WriteSectionAA(w, sizes);
  stages[4] = {"section-b-b", script.size()};
  WriteSectionBB(w, sizes);
  stages[5] = {"texts", script.size()};
  WriteTitleBlockTexts(w, texts);
  return script;
}

std::string BuildDrawingScript(const Sizes& sizes, const PartTexts& texts, char decimalSeparator) {
  DrawingScriptStages stages;
  return BuildDrawingScript(sizes, texts, decimalSeparator, stages);
}

}  // namespace virdal
