#include "app/DesignBatch.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include "common/Utf8.h"

#include "app/DesignDrill.h"
#include "app/GeometryWarning.h"
#include "app/HoleInput.h"
#include "sizing/SizeCalculation.h"
#include "common/SystemError.h"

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

void SortByLine(std::vector<RefusedLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const RefusedLine& a, const RefusedLine& b) { return a.line < b.line; });
}

// One line of the table as an item: false for a blank line or the header.
// `first` is true until the first line with cells has been seen.
bool LineItem(std::string_view line, int lineNo, bool& first, std::vector<std::string>& cells,
              HoleItem& item) {
  item.refused = false;
  if (!SplitCells(line, cells)) {
    first = false;
    item.refused = true;
    item.refusal = {lineNo, "незакрытая кавычка; " + std::string(kShape)};
    return true;
  }
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  if (cells.empty()) return false;  // a blank line
  if (first) {
    first = false;
    const bool numbers = std::any_of(cells.begin(), cells.end(), [](const std::string& c) {
      return ParseHoleNumber(c, DecimalPoint::Accepted).has_value();
    });
    if (!numbers && HasLetter(line)) return false;  // the header
  }
  if (cells.size() != 2) {
    item.refused = true;
    item.refusal = {lineNo, (cells.size() < 2 ? "одно значение вместо двух; " : "лишние столбцы; ") +
                                std::string(kShape)};
    return true;
  }
  item.row = {lineNo, cells[0], cells[1]};
  return true;
}

RefusedLine TooLong(int lineNo, std::string_view start) {
  return {lineNo, "строка длиннее " + std::to_string(kMaxHoleLineBytes) + " байт: «" + QuotedCell(start) + "»"};
}

RefusedLine TooManyLines() {
  return {kMaxHoleLines + 1, "в файле больше " + std::to_string(kMaxHoleLines) +
                                 " строк: дальше он не читается; разбейте таблицу на части"};
}

std::runtime_error FileError(const QString& path, const QString& what) {
  return std::runtime_error(("Не удалось прочитать файл «" + path + "»: " + what).toStdString());
}

QString ShownPath(const QString& path) { return path == "-" ? QStringLiteral("стандартный ввод") : path; }

// The kind of a file the table may not be read from; empty when it may.
QString RefusedKind(unsigned mode, bool standardInput) {
  if (S_ISDIR(mode)) return QStringLiteral("это папка, а не файл таблицы отверстий (CSV)");
  if (S_ISREG(mode) || S_ISFIFO(mode)) return {};
#ifndef _WIN32
  if (standardInput && (S_ISSOCK(mode) || isatty(STDIN_FILENO) == 1)) return {};
#else
  if (standardInput && S_ISCHR(mode)) return {};  // the console
#endif
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return QStringLiteral("это устройство, а не файл таблицы отверстий (CSV)");
  return QStringLiteral("это не обычный файл и не канал: таблицу отверстий из него не прочитать");
}

}  // namespace

std::string QuotedCell(std::string_view cell) {
  constexpr std::size_t kShown = 80;
  std::string out;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < cell.size();) {
    std::uint32_t cp = 0;
    const std::size_t n = std::max<std::size_t>(DecodeUtf8(cell, i, cp), 1);
    const std::string piece = VisibleText(cell.substr(i, n));
    const std::size_t width = piece.size() > 1 && piece[0] == '\\' ? piece.size() : 1;
    if (shown + width > kShown) {
      out += "…";
      break;
    }
    out += piece;
    shown += width;
    i += n;
  }
  return out;
}

HoleTable ParseHoleTable(std::string_view bytes) {
  HoleTable table;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  bool first = true;
  int lineNo = 0;
  std::vector<std::string> cells;
  HoleItem item;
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
    if (line.size() > kMaxHoleLineBytes) {
      first = false;
      table.refused.push_back(TooLong(lineNo, line.substr(0, kMaxHoleLineBytes)));
      continue;
    }
    if (!LineItem(line, lineNo, first, cells, item)) continue;
    if (item.refused)
      table.refused.push_back(std::move(item.refusal));
    else
      table.rows.push_back(std::move(item.row));
  }
  return table;
}

// --- the table read as a stream ----------------------------------------------

HoleTableReader::HoleTableReader(const QString& path) : path_(path) {
  const QString shown = ShownPath(path);
  struct stat st {};
  if (path == "-") {
    fd_ = 0;
  } else {
    if (path.isEmpty()) throw std::runtime_error("не задан файл таблицы отверстий (--from ФАЙЛ.csv или -)");
#ifdef _WIN32
    const std::wstring name = path.toStdWString();
    struct _stat64 wst {};
    if (_wstat64(name.c_str(), &wst) != 0) throw FileError(shown, QStringLiteral("файл не найден"));
    if ((wst.st_mode & S_IFMT) == S_IFDIR) throw FileError(shown, RefusedKind(S_IFDIR, false));
    fd_ = _wopen(name.c_str(), _O_RDONLY | _O_BINARY);
#else
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) != 0)
      throw FileError(shown, errno == ENOTDIR ? QStringLiteral("файл не найден")
                                              : QString::fromStdString(SystemErrorText(errno)));
    // Refused before it is opened: opening a device may already act on it.
    if (const QString kind = RefusedKind(st.st_mode, false); !kind.isEmpty()) throw FileError(shown, kind);
    do fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (fd_ < 0 && errno == EINTR);
#endif
    if (fd_ < 0)
      throw FileError(shown, QString::fromStdString(SystemErrorText(errno)));
    ownFd_ = true;
  }
  // What was opened is what is read: checked again on the open file.
  if (::fstat(fd_, &st) != 0) throw FileError(shown, QStringLiteral("файл не открыть"));
  if (const QString kind = RefusedKind(st.st_mode, path == "-"); !kind.isEmpty()) {
    if (ownFd_) ::close(fd_);
    throw FileError(shown, kind);
  }
  regular_ = S_ISREG(st.st_mode);
}

HoleTableReader::~HoleTableReader() {
  if (ownFd_) ::close(fd_);
}

bool HoleTableReader::fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  constexpr std::size_t kChunk = 1 << 16;
  const std::size_t had = buf_.size();
  buf_.resize(had + kChunk);
  for (;;) {
#ifndef _WIN32
    // A pipe or a terminal is waited for in short steps, so that a stop is
    // heard while nobody writes.
    if (!regular_ && stop_) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 200);
      if (ready == 0 || (ready < 0 && errno == EINTR)) {
        if (stop_()) {
          buf_.resize(had);
          eof_ = true;
          return false;
        }
        continue;
      }
    }
    const ssize_t got = ::read(fd_, buf_.data() + had, kChunk);
#else
    const int got = ::_read(fd_, buf_.data() + had, static_cast<unsigned>(kChunk));
#endif
    if (got < 0 && errno == EINTR) {
      if (stop_ && stop_()) {
        buf_.resize(had);
        eof_ = true;
        return false;
      }
      continue;
    }
    if (got < 0) {
      buf_.resize(had);
      throw FileError(ShownPath(path_), errno == EISDIR ? QStringLiteral("это папка")
                                                        : QStringLiteral("ошибка чтения"));
    }
    buf_.resize(had + static_cast<std::size_t>(got));
    if (got == 0) eof_ = true;
    return got > 0;
  }
}

bool HoleTableReader::readLine(std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  bool any = false;
  for (;;) {
    if (pos_ >= buf_.size() && !fill()) return any;
    any = true;
    const std::size_t from = pos_;
    std::size_t end = from;
    while (end < buf_.size() && buf_[end] != '\n' && buf_[end] != '\r') ++end;
    // At most one byte past the cap is kept: enough to know the line is too long.
    const std::size_t keep = std::min(end - from, kMaxHoleLineBytes + 1 - std::min(line.size(), kMaxHoleLineBytes + 1));
    line.append(buf_, from, keep);
    pos_ = end;
    if (end == buf_.size()) continue;  // the line goes on in the next bytes
    const bool cr = buf_[pos_] == '\r';
    ++pos_;
    if (cr) {
      if (pos_ >= buf_.size()) fill();
      if (pos_ < buf_.size() && buf_[pos_] == '\n') ++pos_;
    }
    break;
  }
  if (line.size() > kMaxHoleLineBytes) {
    tooLong = true;
    line.resize(kMaxHoleLineBytes);
  }
  return true;
}

bool HoleTableReader::next(HoleItem& item) {
  std::string line;
  std::vector<std::string> cells;
  for (;;) {
    if (capped_) return false;
    if (lineNo_ == 0) {
      while (buf_.size() - pos_ < 3 && fill()) {
      }
      const std::string_view head = std::string_view(buf_).substr(pos_);
      if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF")
        throw std::runtime_error(("Файл «" + ShownPath(path_) +
                                  "» записан в UTF-16: сохраните его как CSV в UTF-8 (столбцы "
                                  "диаметр;глубина)")
                                     .toStdString());
      if (head.substr(0, 3) == "\xEF\xBB\xBF") pos_ += 3;
    }
    if (lineNo_ >= kMaxHoleLines) {
      if (pos_ >= buf_.size() && !fill()) return false;
      capped_ = true;
      item.refused = true;
      item.refusal = TooManyLines();
      return true;
    }
    bool tooLong = false;
    if (!readLine(line, tooLong)) return false;
    ++lineNo_;
    if (tooLong) {
      first_ = false;
      item.refused = true;
      item.refusal = TooLong(lineNo_, line);
      return true;
    }
    if (LineItem(line, lineNo_, first_, cells, item)) return true;
  }
}

std::size_t CountHoleTable(const QString& path) {
  HoleTableReader reader(path);
  std::size_t lines = 0;
  HoleItem item;
  while (reader.next(item)) {
    if (item.refused && item.refusal.line > kMaxHoleLines)
      throw std::runtime_error(("В файле «" + path + "» больше " + QString::number(kMaxHoleLines) +
                                " строк: разбейте таблицу на части; ничего не спроектировано")
                                   .toStdString());
    ++lines;
  }
  if (lines == 0)
    throw std::runtime_error(("В файле «" + path +
                              "» нет ни одной строки с размерами отверстия (диаметр;глубина)")
                                 .toStdString());
  return lines;
}

HoleTable ReadHoleTable(const QString& path) {
  HoleTableReader reader(path);
  HoleTable table;
  HoleItem item;
  while (reader.next(item)) {
    if (item.refused)
      table.refused.push_back(std::move(item.refusal));
    else
      table.rows.push_back(std::move(item.row));
  }
  if (table.lines() == 0)
    throw std::runtime_error(("В файле «" + ShownPath(path) +
                              "» нет ни одной строки с размерами отверстия (диаметр;глубина)")
                                 .toStdString());
  return table;
}

DesignRowsCounts DesignRows(Catalogue* catalogue, const std::function<bool(HoleItem&)>& next,
                            std::size_t total, bool reuse, const DesignRowsEvents& events) {
  DesignRowsCounts counts;
  const auto refuse = [&](int line, std::string reason) {
    ++counts.refused;
    if (events.refused) events.refused({line, std::move(reason)});
  };
  // The run is one job: its connection stays open from row to row (each row
  // still its own transaction, committed and synced), rather than the
  // catalogue opened, checked and closed again for every drill. Where a job
  // keeps its locks until it closes, the rows let the file go in between.
  std::optional<Catalogue::Session> run;
  if (catalogue && !catalogue->locksUntilClosed()) {
    try {
      run.emplace(*catalogue);
    } catch (const CatalogueError&) {
      // Told by the first row, which then stops the batch as any failure does.
    }
  }
  HoleItem item;
  while (next(item)) {
    ++counts.lines;
    if (item.refused) {
      refuse(item.refusal.line, std::move(item.refusal.reason));
    } else {
      const HoleRow& row = item.row;
      try {
        const auto [diameter, depth] = ReadRow(row);
        if (!catalogue) {
          CalculateSizes(diameter, depth);
        } else {
          const std::optional<DesignedDrill> stored =
              reuse ? FindDesignedDrill(*catalogue, diameter, depth) : std::nullopt;
          if (stored) {
            ++counts.reused;
            if (events.designed) events.designed(row.line, *stored, true);
          } else {
            const DesignedDrill drill = DesignDrill(*catalogue, diameter, depth);
            ++counts.designed;
            if (events.designed) events.designed(row.line, drill, false);
          }
        }
        ++counts.accepted;
        if (const auto warning = HoleRangeWarning(diameter, depth); warning && events.warned)
          events.warned({row.line, *warning});
        if (const auto warning = GeometryWarning(diameter, depth); warning && events.warned)
          events.warned({row.line, *warning});
      } catch (const HoleInputError& e) {
        // The cell quoted as a message may show it: cut, control characters escaped.
        refuse(row.line, e.field() + " «" + QuotedCell(e.text()) + "»: " + HoleInputMessage(e.problem()));
      } catch (const std::domain_error& e) {  // sizes too large for any drill
        refuse(row.line, e.what());
      } catch (const std::exception& e) {
        refuse(row.line, e.what());
        // The catalogue itself failed (read-only, busy past its wait, lost):
        // the next rows would fail the same way.
        if (catalogue) {
          counts.stopped = true;
          break;
        }
      }
    }
    if (events.progress && !events.progress(counts.lines, total) && (total == 0 || counts.lines < total)) {
      counts.cancelled = true;
      break;
    }
  }
  return counts;
}

namespace {

DesignBatchResult TableBatch(Catalogue* catalogue, const HoleTable& table, const BatchProgress& progress) {
  DesignBatchResult result;
  result.refused = table.refused;
  std::size_t at = 0;
  const auto next = [&](HoleItem& item) {
    if (at >= table.rows.size()) return false;
    item.refused = false;
    item.row = table.rows[at++];
    return true;
  };
  DesignRowsEvents events;
  events.designed = [&](int line, const DesignedDrill& drill, bool) { result.designed.push_back({line, drill}); };
  events.refused = [&](const RefusedLine& r) { result.refused.push_back(r); };
  events.warned = [&](const RefusedLine& w) { result.warned.push_back(w); };
  events.progress = progress;
  const DesignRowsCounts counts = DesignRows(catalogue, next, table.rows.size(), false, events);
  result.accepted = counts.accepted;
  result.stopped = counts.stopped;
  result.cancelled = counts.cancelled;
  if (counts.stopped || counts.cancelled) result.notTried = table.rows.size() - counts.lines;
  SortByLine(result.refused);
  return result;
}

}  // namespace

DesignBatchResult DesignBatch(Catalogue& catalogue, const HoleTable& table, const BatchProgress& progress) {
  return TableBatch(&catalogue, table, progress);
}

DesignBatchResult CheckDesignBatch(const HoleTable& table) { return TableBatch(nullptr, table, {}); }

}  // namespace virdal
