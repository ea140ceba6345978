// virdal-draw.exe: draws one drill in AutoCAD through the COM link.
//   virdal-draw.exe [--quit] [--repeat N] INPUT.txt
// INPUT.txt is UTF-8 with 19 lines: the 14 sizes р1 … р14 with "." as the
// decimal separator, then the part texts обозначение, наименование,
// наименование и марка материала, код материала, масса. --repeat draws the
// drill N times over the same link (each draw connects anew); --quit asks
// AutoCAD to quit after the last drawing (given twice, it asks twice, as a
// second press of the close button does). Exit status 0 on success, 1 when a
// step fails, 2 for a wrong command line or input file.

#include "acad/CadLink.h"
#include "acad/ComLink.h"
#include "acad/ComSupport.h"
#include "drawing/DrawingScript.h"
#include "sizing/NumberText.h"
#include "sizing/Sizes.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void PrintError(const std::string& utf8) {
  const std::string line = "virdal-draw: " + utf8 + "\n";
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(err, &mode)) {
    std::wstring w;
    try {
      w = virdal::com::Widen(line);
    } catch (const std::exception&) {
      w = L"virdal-draw: ?\n";
    }
    WriteConsoleW(err, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
  } else {
    WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
}

std::vector<std::string> ReadLines(const std::filesystem::path& path, const std::string& shown) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("не удалось открыть файл «" + shown + "»");
  std::ostringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

int Run(int argc, wchar_t** argv) {
  int quits = 0;
  int repeat = 1;
  std::wstring input;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--quit") {
      ++quits;
    } else if (a == L"--repeat" && i + 1 < argc) {
      repeat = _wtoi(argv[++i]);
      if (repeat < 1 || repeat > 100) throw InputError("--repeat ждёт число от 1 до 100");
    } else if (input.empty() && a.rfind(L"--", 0) != 0) {
      input = a;
    } else {
      throw InputError("неизвестный аргумент «" + virdal::com::Narrow(a) +
                       "»; вызов: virdal-draw.exe [--quit] [--repeat N] INPUT.txt");
    }
  }
  if (input.empty()) throw InputError("вызов: virdal-draw.exe [--quit] [--repeat N] INPUT.txt");

  const std::string shown = virdal::com::Narrow(input);
  const std::vector<std::string> lines = ReadLines(std::filesystem::path(input), shown);
  if (lines.size() != 19)
    throw InputError("в файле «" + shown + "» " + std::to_string(lines.size()) +
                     " строк, а нужно 19: 14 размеров и 5 текстов детали");

  virdal::Sizes sizes;
  for (int n = 1; n <= 14; ++n) {
    const std::string text = Trimmed(lines[n - 1]);
    try {
      sizes.at(n) = virdal::ValueOfText(text, '.');
    } catch (const std::exception&) {
      throw InputError("строка " + std::to_string(n) + " файла «" + shown + "»: «" + text +
                       "» — не размер " + virdal::kSizeNames[n - 1] +
                       " (число с точкой в качестве десятичного разделителя)");
    }
  }
  virdal::PartTexts texts;
  texts.обозначение_детали = lines[14];
  texts.наименование_детали = lines[15];
  texts.наименование_и_марка_материала = lines[16];
  texts.код_материала = lines[17];
  texts.масса_детали = lines[18];
  try {
    virdal::CheckPartTexts(texts);
  } catch (const std::invalid_argument& e) {
    throw InputError(e.what());
  }

  // Nothing reaches AutoCAD unless the whole script was built.
  const std::string script = virdal::BuildDrawingScript(sizes, texts);
  const std::string templatePath = virdal::ExecutableFolder() + "Shablon.dwt";

  virdal::ComLink link;
  for (int i = 0; i < repeat; ++i) virdal::DeliverScript(link, templatePath, script);
  for (int i = 0; i < quits; ++i) link.CloseAutoCad();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    return Run(argc, argv);
  } catch (const InputError& e) {
    PrintError(e.what());
    return 2;
  } catch (const std::exception& e) {
    PrintError(e.what());
    return 1;
  }
}
