#include "ScriptFileLink.h"

#include "Utf8.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// Windows-1251 bytes 0x80 … 0xBF; 0x98 has no character.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

int Cp1251Byte(std::uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(0xC0 + (cp - 0x0410));
  for (int k = 0; k < 64; ++k)
    if (kCp1251High[k] != 0 && kCp1251High[k] == cp) return 0x80 + k;
  return -1;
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
    const int byte = Cp1251Byte(cp);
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

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
  const fs::path target = PathOf(path);
  fs::path temp = target;
  temp += ".tmp";
  const auto fail = [&](const std::string& why) {
    std::error_code ec;
    fs::remove(temp, ec);
    throw std::runtime_error("Не удалось записать файл «" + path + "»: " + why);
  };
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) fail("файл не открывается для записи");
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.flush();
    if (!f) fail("ошибка записи");
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) fail(ec.message());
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
