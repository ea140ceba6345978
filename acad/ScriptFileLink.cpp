#include "acad/ScriptFileLink.h"

#include "common/Cp1251.h"
#include "common/Utf8.h"
#include "common/WriteFile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace virdal {

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

std::string CodePointName(std::uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// Next code point of well-formed UTF-8 text; throws on anything else.
std::uint32_t NextCodePoint(std::string_view t, std::size_t& i) {
  std::uint32_t cp = 0;
  const std::size_t n = DecodeUtf8(t, i, cp);
  if (n == 0)
    throw std::invalid_argument("Сценарий содержит байты, не являющиеся текстом UTF-8 (байт " +
                                std::to_string(i + 1) + ")");
  i += n;
  return cp;
}

}  // namespace

std::string ScriptFileLines(std::string_view script) {
  if (script.find('\n') != std::string_view::npos)
    throw std::invalid_argument("Сценарий содержит перевод строки: его нельзя записать в файл .scr");
  if (!script.empty() && script.back() != '\r')
    throw std::invalid_argument(
        "Сценарий не завершён возвратом каретки: последний ответ не был бы введён");
  std::string out;
  out.reserve(script.size() + script.size() / 8);
  for (char c : script) {
    out.push_back(c);
    if (c == '\r') out.push_back('\n');
  }
  return out;
}

std::string Utf8ToCp1251(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const std::uint32_t cp = NextCodePoint(text, i);
    const int byte = UnicodeToCp1251(cp);
    if (byte < 0)
      throw std::invalid_argument("Символ " + CodePointName(cp) + " «" +
                                  std::string(text.substr(at, i - at)) +
                                  "» нельзя записать в кодировке Windows-1251: выберите "
                                  "кодировку UTF-8 или UTF-16");
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

std::string ScriptFileBytes(std::string_view script, ScriptFileEncoding encoding) {
  const std::string lines = ScriptFileLines(script);
  switch (encoding) {
    case ScriptFileEncoding::Cp1251:
      return Utf8ToCp1251(lines);
    case ScriptFileEncoding::Utf16: {
      std::string out = "\xFF\xFE";
      out.reserve(2 + 2 * lines.size());
      const auto unit = [&](std::uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
      };
      for (std::size_t i = 0; i < lines.size();) {
        const std::uint32_t cp = NextCodePoint(lines, i);
        if (cp >= 0x10000) {
          unit(0xD800 + ((cp - 0x10000) >> 10));
          unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
          unit(cp);
        }
      }
      return out;
    }
    case ScriptFileEncoding::Utf8:
    default: {
      for (std::size_t i = 0; i < lines.size();) NextCodePoint(lines, i);  // validates
      return "\xEF\xBB\xBF" + lines;
    }
  }
}

ScriptFileLink::ScriptFileLink(std::string folder, std::string baseName,
                               ScriptFileEncoding encoding)
    : folder_(std::move(folder)), baseName_(std::move(baseName)), encoding_(encoding) {}

void ScriptFileLink::ConnectAutoCad() {
  std::error_code ec;
  if (!fs::is_directory(PathOf(folder_), ec))
    throw std::runtime_error("Папка для сценария чертежа «" + folder_ +
                             "» не найдена: создайте её или выберите другую");
}

void ScriptFileLink::AddDocument(const std::string& templatePath) { templatePath_ = templatePath; }

void ScriptFileLink::SendCommand(const std::string& script) {
  // Both forms are made before anything is written.
  const std::string scr = ScriptFileBytes(script, encoding_);
  script_ = script;
  WriteFileReplacing(scriptFilePath(), scr);
  WriteFileReplacing(rawScriptPath(), script);
}

std::string ScriptFileLink::rawScriptPath() const {
  return Utf8Of(PathOf(folder_) / PathOf(baseName_ + ".txt"));
}

std::string ScriptFileLink::scriptFilePath() const {
  return Utf8Of(PathOf(folder_) / PathOf(baseName_ + ".scr"));
}

}  // namespace virdal
