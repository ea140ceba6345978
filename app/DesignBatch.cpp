#include "DesignBatch.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

#include "DesignDrill.h"
#include "GeometryWarning.h"
#include "HoleInput.h"
#include "SizeCalculation.h"

namespace virdal {

namespace {

constexpr const char* kShape = "нужны два числа через «;»: диаметр;глубина";

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// The cells of one line, split at ";" outside double quotes; a doubled quote
// inside quotes is one quote. False when a quote is left open.
bool SplitCells(std::string_view line, std::vector<std::string>& cells) {
  cells.clear();
  std::string cell;
  bool quoted = false;
  bool wasQuoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        cell += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && Trim(cell).empty() && !wasQuoted) {
      cell.clear();
      quoted = wasQuoted = true;
    } else if (c == ';') {
      cells.emplace_back(wasQuoted ? cell : std::string(Trim(cell)));
      cell.clear();
      wasQuoted = false;
    } else if (wasQuoted && Blank(c)) {
      // blanks after a closing quote
    } else if (wasQuoted) {
      // text after a closing quote belongs to the cell as written
      cell += c;
      wasQuoted = false;
    } else {
      cell += c;
    }
  }
  if (quoted) return false;
  cells.emplace_back(wasQuoted ? cell : std::string(Trim(cell)));
  return true;
}

bool HasLetter(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
  });
}

// The checks of a single design, without the catalogue: the two sizes and
// the calculation. Throws what DesignDrill throws for the same texts.
// The row's two sizes; throws HoleInputError for a text no size can have.
std::pair<double, double> ReadRow(const HoleRow& row) {
  return {ReadHoleSize(row.diameter, kDiameterField, DecimalPoint::Accepted),
          ReadHoleSize(row.depth, kDepthField, DecimalPoint::Accepted)};
}

void Warn(DesignBatchResult& result, const HoleRow& row, double diameter, double depth) {
  if (const auto warning = HoleRangeWarning(diameter, depth)) result.warned.push_back({row.line, *warning});
  if (const auto warning = GeometryWarning(diameter, depth)) result.warned.push_back({row.line, *warning});
}

void SortByLine(std::vector<RefusedLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const RefusedLine& a, const RefusedLine& b) { return a.line < b.line; });
}

}  // namespace

HoleTable ParseHoleTable(std::string_view bytes) {
  HoleTable table;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  bool first = true;
  int lineNo = 0;
  std::vector<std::string> cells;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Lines end at LF, CR LF or a lone CR.
    std::size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    const std::string_view line = bytes.substr(pos, end - pos);
    pos = end;
    if (pos < bytes.size() && bytes[pos] == '\r') {
      ++pos;
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    } else if (pos < bytes.size()) {
      ++pos;  // the LF
    }
    ++lineNo;

    if (!SplitCells(line, cells)) {
      first = false;
      table.refused.push_back({lineNo, "незакрытая кавычка; " + std::string(kShape)});
      continue;
    }
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    if (cells.empty()) continue;  // a blank line
    if (first) {
      first = false;
      const bool numbers = std::any_of(cells.begin(), cells.end(), [](const std::string& c) {
        return ParseHoleNumber(c, DecimalPoint::Accepted).has_value();
      });
      if (!numbers && HasLetter(line)) continue;  // the header
    }
    if (cells.size() != 2) {
      table.refused.push_back({lineNo, (cells.size() < 2 ? "одно значение вместо двух; "
                                                         : "лишние столбцы; ") +
                                           std::string(kShape)});
      continue;
    }
    table.rows.push_back({lineNo, cells[0], cells[1]});
  }
  return table;
}

HoleTable ReadHoleTable(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(("Не удалось прочитать файл «" + path + "»: " + file.errorString())
                                 .toStdString());
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw std::runtime_error(("Не удалось прочитать файл «" + path + "»: " + file.errorString())
                                 .toStdString());
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
    throw std::runtime_error(("Файл «" + path +
                              "» записан в UTF-16: сохраните его как CSV в UTF-8 (столбцы "
                              "диаметр;глубина)")
                                 .toStdString());
  HoleTable table = ParseHoleTable(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (table.lines() == 0)
    throw std::runtime_error(("В файле «" + path +
                              "» нет ни одной строки с размерами отверстия (диаметр;глубина)")
                                 .toStdString());
  return table;
}

DesignBatchResult DesignBatch(Catalogue& catalogue, const HoleTable& table,
                              const BatchProgress& progress) {
  DesignBatchResult result;
  result.refused = table.refused;
  const std::size_t total = table.rows.size();
  for (std::size_t i = 0; i < total; ++i) {
    const HoleRow& row = table.rows[i];
    try {
      const auto [diameter, depth] = ReadRow(row);
      const DesignedDrill drill = DesignDrill(catalogue, diameter, depth);
      result.designed.push_back({row.line, drill});
      ++result.accepted;
      Warn(result, row, diameter, depth);
    } catch (const HoleInputError& e) {
      result.refused.push_back({row.line, e.what()});
    } catch (const std::domain_error& e) {  // sizes too large for any drill
      result.refused.push_back({row.line, e.what()});
    } catch (const std::exception& e) {
      // The catalogue itself failed (read-only, busy past its wait, lost):
      // the next rows would fail the same way.
      result.refused.push_back({row.line, e.what()});
      result.stopped = true;
      result.notTried = total - i - 1;
      break;
    }
    if (progress && !progress(i + 1, total) && i + 1 < total) {
      result.cancelled = true;
      result.notTried = total - i - 1;
      break;
    }
  }
  SortByLine(result.refused);
  return result;
}

DesignBatchResult CheckDesignBatch(const HoleTable& table) {
  DesignBatchResult result;
  result.refused = table.refused;
  for (const HoleRow& row : table.rows) {
    try {
      const auto [diameter, depth] = ReadRow(row);
      CalculateSizes(diameter, depth);
      ++result.accepted;
      Warn(result, row, diameter, depth);
    } catch (const std::exception& e) {
      result.refused.push_back({row.line, e.what()});
    }
  }
  SortByLine(result.refused);
  return result;
}

}  // namespace virdal
