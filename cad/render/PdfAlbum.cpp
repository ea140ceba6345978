#include "cad/render/PdfAlbum.h"

#include "common/WriteFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace virdal::render {

namespace {

// --- reading a PDF's objects ------------------------------------------------

bool IsWhite(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool IsDelimiter(char c) { return c != 0 && std::strchr("()<>[]{}/%", c) != nullptr; }

struct Token {
  enum Kind { Regular, Name, String, Open, Close } kind = Regular;  // Open/Close: << >> [ ]
  std::size_t begin = 0, end = 0;
};

[[noreturn]] void Unreadable(const std::string& why) {
  throw PdfAlbumError("страница PDF не прочитана: " + why);
}

// The tokens of a PDF's objects: numbers, keywords, names, strings and the
// brackets of dictionaries and arrays; whitespace and comments skipped.
class Lexer {
 public:
  Lexer(std::string_view text, std::size_t pos, std::size_t end) : s_(text), pos_(pos), end_(end) {}

  bool next(Token& t) {
    for (;;) {
      while (pos_ < end_ && IsWhite(s_[pos_])) ++pos_;
      if (pos_ < end_ && s_[pos_] == '%') {
        while (pos_ < end_ && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
        continue;
      }
      break;
    }
    if (pos_ >= end_) return false;
    t.begin = pos_;
    const char c = s_[pos_];
    if (c == '(') {
      int depth = 0;
      for (; pos_ < end_; ++pos_) {
        if (s_[pos_] == '\\') {
          ++pos_;
        } else if (s_[pos_] == '(') {
          ++depth;
        } else if (s_[pos_] == ')' && --depth == 0) {
          ++pos_;
          break;
        }
      }
      if (depth != 0) Unreadable("незакрытая строка");
      t.kind = Token::String;
    } else if (c == '<' && pos_ + 1 < end_ && s_[pos_ + 1] == '<') {
      pos_ += 2;
      t.kind = Token::Open;
    } else if (c == '>' && pos_ + 1 < end_ && s_[pos_ + 1] == '>') {
      pos_ += 2;
      t.kind = Token::Close;
    } else if (c == '<') {
      while (pos_ < end_ && s_[pos_] != '>') ++pos_;
      if (pos_ >= end_) Unreadable("незакрытая строка");
      ++pos_;
      t.kind = Token::String;
    } else if (c == '[' || c == '{') {
      ++pos_;
      t.kind = Token::Open;
    } else if (c == ']' || c == '}') {
      ++pos_;
      t.kind = Token::Close;
    } else if (c == '/') {
      ++pos_;
      while (pos_ < end_ && !IsWhite(s_[pos_]) && !IsDelimiter(s_[pos_])) ++pos_;
      t.kind = Token::Name;
    } else if (c == ')' || c == '>') {
      Unreadable("лишняя скобка");
    } else {
      while (pos_ < end_ && !IsWhite(s_[pos_]) && !IsDelimiter(s_[pos_])) ++pos_;
      t.kind = Token::Regular;
    }
    t.end = pos_;
    return true;
  }
  std::size_t position() const { return pos_; }

 private:
  std::string_view s_;
  std::size_t pos_, end_;
};

std::optional<long long> Integer(std::string_view s) {
  long long v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// One object as it stands in the file: its body between "N G obj" and the
// keyword "stream" or "endobj" (the tokens), and the rest verbatim.
struct SourceObject {
  std::size_t begin = 0, end = 0;  // the whole "N G obj … endobj"
  std::size_t bodyBegin = 0;       // after "obj"
  std::size_t tailBegin = 0;       // at "stream" or "endobj"
  std::vector<Token> tokens;       // of the body
};

class PagePdf {
 public:
  explicit PagePdf(std::string_view text) : s_(text) {
    readXref();
    const long long root = trailerRef("/Root");
    pagesTree(RefAfterKey(object(root), "/Pages"), 0);
    roots_.insert(root);
    if (const auto info = OptionalRefAfterKey(trailer_, "/Info")) info_ = *info;
  }

  std::string_view text() const { return s_; }
  const std::map<long long, SourceObject>& objects() const { return objects_; }
  const std::vector<long long>& pages() const { return pages_; }
  const std::set<long long>& pageTrees() const { return trees_; }
  bool isRoot(long long n) const { return roots_.count(n) != 0; }
  std::optional<long long> info() const { return info_; }
  std::string_view tokenText(const Token& t) const { return s_.substr(t.begin, t.end - t.begin); }

 private:
  void readXref() {
    const std::size_t tail = s_.size() > 1024 ? s_.size() - 1024 : 0;
    const std::size_t at = s_.rfind("startxref", std::string_view::npos);
    if (at == std::string_view::npos || at < tail) Unreadable("нет «startxref»");
    Lexer lx(s_, at + 9, s_.size());
    Token t;
    if (!lx.next(t)) Unreadable("нет «startxref»");
    const auto xref = Integer(tokenText(t));
    if (!xref || *xref < 0 || static_cast<std::size_t>(*xref) >= s_.size())
      Unreadable("неверный «startxref»");
    xref_ = static_cast<std::size_t>(*xref);
    Lexer x(s_, xref_, s_.size());
    if (!x.next(t) || tokenText(t) != "xref")
      Unreadable("нет таблицы «xref» (поток ссылок не поддерживается)");
    std::vector<std::pair<std::size_t, long long>> inUse;  // offset, number
    for (;;) {
      if (!x.next(t)) Unreadable("таблица «xref» оборвана");
      if (tokenText(t) == "trailer") break;
      const auto first = Integer(tokenText(t));
      Token c;
      if (!first || !x.next(c)) Unreadable("неверная таблица «xref»");
      const auto count = Integer(tokenText(c));
      if (!count || *count < 0 || *count > 10'000'000) Unreadable("неверная таблица «xref»");
      for (long long i = 0; i < *count; ++i) {
        Token off, gen, kind;
        if (!x.next(off) || !x.next(gen) || !x.next(kind)) Unreadable("таблица «xref» оборвана");
        const auto offset = Integer(tokenText(off));
        if (!offset) Unreadable("неверная таблица «xref»");
        if (tokenText(kind) == "n") {
          if (*offset <= 0 || static_cast<std::size_t>(*offset) >= xref_)
            Unreadable("объект вне файла");
          inUse.push_back({static_cast<std::size_t>(*offset), *first + i});
        } else if (tokenText(kind) != "f") {
          Unreadable("неверная таблица «xref»");
        }
      }
    }
    trailer_ = dictionaryAt(x.position());
    for (const Token& k : trailer_)
      if (k.kind == Token::Name && tokenText(k) == "/Prev") Unreadable("дополненный PDF не поддерживается");
    std::sort(inUse.begin(), inUse.end());
    for (std::size_t i = 0; i < inUse.size(); ++i) {
      const std::size_t end = i + 1 < inUse.size() ? inUse[i + 1].first : xref_;
      if (!objects_.emplace(inUse[i].second, readObject(inUse[i].first, end, inUse[i].second)).second)
        Unreadable("объект записан дважды");
    }
  }

  // The tokens of the dictionary starting at `pos`.
  std::vector<Token> dictionaryAt(std::size_t pos) const {
    std::vector<Token> tokens;
    Lexer lx(s_, pos, s_.size());
    Token t;
    int depth = 0;
    while (lx.next(t)) {
      tokens.push_back(t);
      if (t.kind == Token::Open) ++depth;
      if (t.kind == Token::Close && --depth <= 0) return tokens;
    }
    Unreadable("словарь оборван");
  }

  SourceObject readObject(std::size_t begin, std::size_t end, long long number) const {
    SourceObject o;
    o.begin = begin;
    o.end = end;
    Lexer lx(s_, begin, end);
    Token n, g, obj;
    if (!lx.next(n) || !lx.next(g) || !lx.next(obj) || Integer(tokenText(n)) != number ||
        !Integer(tokenText(g)) || tokenText(obj) != "obj")
      Unreadable("объект " + std::to_string(number) + " не на своём месте");
    o.bodyBegin = obj.end;
    Token t;
    for (;;) {
      if (!lx.next(t)) Unreadable("объект " + std::to_string(number) + " без «endobj»");
      const std::string_view word = tokenText(t);
      if (t.kind == Token::Regular && (word == "stream" || word == "endobj")) break;
      o.tokens.push_back(t);
    }
    o.tailBegin = t.begin;
    std::string_view rest = s_.substr(o.tailBegin, end - o.tailBegin);
    while (!rest.empty() && IsWhite(rest.back())) rest.remove_suffix(1);
    if (rest.size() < 6 || rest.substr(rest.size() - 6) != "endobj")
      Unreadable("объект " + std::to_string(number) + " без «endobj»");
    return o;
  }

  const std::vector<Token>& object(long long n) const {
    const auto it = objects_.find(n);
    if (it == objects_.end()) Unreadable("нет объекта " + std::to_string(n));
    return it->second.tokens;
  }

  // The reference that follows `key` at the top level of a dictionary.
  std::optional<long long> OptionalRefAfterKey(const std::vector<Token>& d, std::string_view key) const {
    int depth = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
      if (d[i].kind == Token::Open) ++depth;
      if (d[i].kind == Token::Close) --depth;
      if (depth == 1 && d[i].kind == Token::Name && tokenText(d[i]) == key) {
        if (i + 3 < d.size() && tokenText(d[i + 3]) == "R")
          if (const auto n = Integer(tokenText(d[i + 1]))) return *n;
        Unreadable(std::string(key.substr(1)) + " — не ссылка");
      }
    }
    return std::nullopt;
  }
  long long RefAfterKey(const std::vector<Token>& d, std::string_view key) const {
    if (const auto n = OptionalRefAfterKey(d, key)) return *n;
    Unreadable("нет " + std::string(key.substr(1)));
  }
  long long trailerRef(std::string_view key) const { return RefAfterKey(trailer_, key); }

  // The name after `key` at the top level ("" when none).
  std::string_view NameAfterKey(const std::vector<Token>& d, std::string_view key) const {
    int depth = 0;
    for (std::size_t i = 0; i + 1 < d.size(); ++i) {
      if (d[i].kind == Token::Open) ++depth;
      if (d[i].kind == Token::Close) --depth;
      if (depth == 1 && d[i].kind == Token::Name && tokenText(d[i]) == key && d[i + 1].kind == Token::Name)
        return tokenText(d[i + 1]);
    }
    return {};
  }
  bool HasKey(const std::vector<Token>& d, std::string_view key) const {
    int depth = 0;
    for (const Token& t : d) {
      if (t.kind == Token::Open) ++depth;
      if (t.kind == Token::Close) --depth;
      if (depth == 1 && t.kind == Token::Name && tokenText(t) == key) return true;
    }
    return false;
  }

  void pagesTree(long long node, int level) {
    if (level > 32) Unreadable("дерево страниц слишком глубокое");
    const std::vector<Token>& d = object(node);
    const std::string_view type = NameAfterKey(d, "/Type");
    if (type == "/Page") {
      pages_.push_back(node);
      return;
    }
    if (type != "/Pages" || !trees_.insert(node).second) Unreadable("неверное дерево страниц");
    // What a page would inherit from its tree would be lost with the tree.
    for (const char* inherited : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"})
      if (HasKey(d, inherited)) Unreadable("страница наследует свойства дерева страниц");
    int depth = 0;
    bool kids = false;
    for (std::size_t i = 0; i < d.size(); ++i) {
      if (d[i].kind == Token::Open) ++depth;
      if (d[i].kind == Token::Close && --depth == 1) kids = false;
      if (depth == 1 && d[i].kind == Token::Name && tokenText(d[i]) == "/Kids") kids = true;
      if (kids && depth == 2 && i + 2 < d.size() && tokenText(d[i + 2]) == "R" &&
          d[i].kind == Token::Regular) {
        if (const auto kid = Integer(tokenText(d[i]))) pagesTree(*kid, level + 1);
        i += 2;
      }
    }
  }

  std::string_view s_;
  std::size_t xref_ = 0;
  std::vector<Token> trailer_;
  std::map<long long, SourceObject> objects_;
  std::vector<long long> pages_;
  std::set<long long> trees_;
  std::set<long long> roots_;
  std::optional<long long> info_;
};

void AppendNumber(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// A text string of the document's properties: UTF-16BE with its byte order mark.
std::string PdfText(const QString& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "<FEFF";
  for (const QChar c : s) {
    const unsigned u = c.unicode();
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(u >> shift) & 0xF];
  }
  out += '>';
  return out;
}

// The album's own objects.
constexpr long long kCatalogue = 1;
constexpr long long kPageTree = 2;
constexpr long long kInfo = 3;
constexpr long long kFirstFree = 4;

}  // namespace

struct PdfAlbum::State {
  QString path;
  // The album is written page by page into a new exclusive temporary file
  // beside the path (the writer of every output file), which is renamed
  // over the path only once the album is complete, and removed otherwise.
  std::optional<PendingFile> file;
  long long written = 0;            // bytes written so far
  std::vector<long long> offsets;   // album object → its offset; -1: none
  long long nextObject = kFirstFree;
  std::vector<long long> pages;

  void setOffset(long long object, long long offset) {
    if (offsets.size() <= static_cast<std::size_t>(object)) offsets.resize(static_cast<std::size_t>(object) + 1, -1);
    offsets[static_cast<std::size_t>(object)] = offset;
  }
  void write(const char* data, std::size_t n) {
    file->write(std::string_view(data, n));
    written += static_cast<long long>(n);
  }
  void write(const std::string& s) { write(s.data(), s.size()); }
};

PdfAlbum::PdfAlbum(const QString& path) : state_(std::make_unique<State>()) {
  state_->path = path;
  // Told before any drill is drawn: the folder the album goes into is missing.
  const QFileInfo folder(QFileInfo(path).absolutePath());
  if (!folder.isDir())
    throw std::runtime_error(QStringLiteral("Не удалось записать файл «%1»: папка «%2» не найдена")
                                 .arg(QDir::toNativeSeparators(path),
                                      QDir::toNativeSeparators(folder.filePath()))
                                 .toStdString());
}

PdfAlbum::~PdfAlbum() = default;

int PdfAlbum::pageCount() const { return static_cast<int>(state_->pages.size()); }

void PdfAlbum::addPages(const QByteArray& pdf) {
  const std::string_view text(pdf.constData(), static_cast<std::size_t>(pdf.size()));
  if (text.substr(0, 5) != "%PDF-") Unreadable("это не PDF");
  const PagePdf page(text);
  if (page.pages().empty()) Unreadable("в ней нет страницы");

  // New numbers for every object copied; the page trees become the album's.
  std::map<long long, long long> renumber;
  long long next = state_->nextObject;
  for (const auto& [n, object] : page.objects()) {
    if (page.pageTrees().count(n)) renumber[n] = kPageTree;
    else if (page.isRoot(n)) renumber[n] = kCatalogue;
    else if (page.info() == n) renumber[n] = kInfo;
    else renumber[n] = next++;
  }

  // The whole page is made in memory first: a page that cannot be read
  // leaves the album as it was.
  std::string chunk;
  chunk.reserve(text.size() + 256);
  std::vector<std::pair<long long, std::size_t>> placed;  // album object, offset in chunk
  for (const auto& [n, object] : page.objects()) {
    const long long to = renumber.at(n);
    if (to < kFirstFree) continue;
    placed.emplace_back(to, chunk.size());
    AppendNumber(chunk, to);
    chunk += " 0 obj";
    std::size_t copied = object.bodyBegin;
    const std::vector<Token>& t = object.tokens;
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
      if (t[i + 2].kind != Token::Regular || page.tokenText(t[i + 2]) != "R" ||
          t[i].kind != Token::Regular || t[i + 1].kind != Token::Regular)
        continue;
      const auto target = Integer(page.tokenText(t[i]));
      if (!target || !Integer(page.tokenText(t[i + 1]))) continue;
      const auto it = renumber.find(*target);
      if (it == renumber.end()) Unreadable("ссылка на объект " + std::to_string(*target) + ", которого нет");
      chunk.append(text.substr(copied, t[i].begin - copied));
      AppendNumber(chunk, it->second);
      chunk += " 0";
      copied = t[i + 1].end;
      i += 2;
    }
    chunk.append(text.substr(copied, object.end - copied));
    if (chunk.back() != '\n') chunk += '\n';
  }

  State& s = *state_;
  if (!s.file) {
    s.file.emplace(s.path.toStdString());
    s.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 15);
  }
  const long long base = s.written;
  s.write(chunk);
  for (const auto& [object, offset] : placed) s.setOffset(object, base + static_cast<long long>(offset));
  for (const long long p : page.pages()) s.pages.push_back(renumber.at(p));
  s.nextObject = next;
}

void PdfAlbum::finish(const QString& title) {
  State& s = *state_;
  if (s.pages.empty())
    throw std::runtime_error(QStringLiteral("Альбом «%1» не записан: в нём нет ни одного чертежа")
                                 .arg(QDir::toNativeSeparators(s.path))
                                 .toStdString());
  std::string out;
  s.setOffset(kCatalogue, s.written);
  out = "1 0 obj\n<<\n/Type /Catalog\n/Pages 2 0 R\n>>\nendobj\n";
  s.write(out);
  s.setOffset(kPageTree, s.written);
  out = "2 0 obj\n<<\n/Type /Pages\n/Kids [\n";
  for (const long long p : s.pages) {
    AppendNumber(out, p);
    out += " 0 R\n";
  }
  out += "]\n/Count ";
  AppendNumber(out, static_cast<long long>(s.pages.size()));
  out += "\n>>\nendobj\n";
  s.write(out);
  s.setOffset(kInfo, s.written);
  out = "3 0 obj\n<<\n/Title " + PdfText(title) + "\n/Creator " + PdfText(QStringLiteral("Вирдал")) +
        "\n/Producer " + PdfText(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())) +
        "\n/CreationDate (D:" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() +
        "Z)\n>>\nendobj\n";
  s.write(out);

  const long long xref = s.written;
  out = "xref\n0 ";
  AppendNumber(out, s.nextObject);
  out += "\n0000000000 65535 f \n";
  for (long long n = 1; n < s.nextObject; ++n) {
    const long long at = static_cast<std::size_t>(n) < s.offsets.size() ? s.offsets[static_cast<std::size_t>(n)] : -1;
    char entry[32];
    if (at < 0)
      std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
    else
      std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", at);
    out += entry;
    // The table of a large album goes out in pieces.
    if (out.size() > (1u << 20)) {
      s.write(out);
      out.clear();
    }
  }
  out += "trailer\n<<\n/Size ";
  AppendNumber(out, s.nextObject);
  out += "\n/Root 1 0 R\n/Info 3 0 R\n>>\nstartxref\n";
  AppendNumber(out, xref);
  out += "\n%%EOF\n";
  s.write(out);
  s.file->putInPlace();
}

}  // namespace virdal::render
