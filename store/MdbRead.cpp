// Reading the two catalogue tables of a .mdb file: the file is read by
// virdal-mdb-read, a program of its own (mdbread/MdbReadMain.cpp says why),
// whose rows are then checked against what a catalogue can hold.

#include "store/MdbImport.h"
#include "store/mdbread/MdbRows.h"
#include "common/OutputTarget.h"
#include "common/ProgramFiles.h"
#include "common/SystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace virdal {

namespace {

constexpr qint64 kJetPageSize = 4096;
// A Jet 4 file cannot grow past 2 GB: its pages are counted from a 2 GB
// limit of the engine. A larger file is no catalogue; it is not read.
constexpr qint64 kLargestJetFile = qint64{1} << 31;
constexpr int kSilenceMs = 60000;        // the reader sends a row at least this often
constexpr qint64 kLongestLine = 1 << 20;  // far past any row's line
constexpr int kTextLength = 50;          // the catalogue's text columns

[[noreturn]] void Fail(const QString& message) { throw MdbImportError(message.toStdString()); }

QString Quoted(const QString& s) { return "«" + s + "»"; }

// The Jet header: magic bytes, "Standard Jet DB", version 1 (Jet 4), and a
// whole number of pages. Checked before the file is handed on.
void CheckJetFile(const QString& path) {
  QFile f(path);
  if (const FileKind kind = KindAt(path.toStdString()); kind == FileKind::Missing)
    Fail("Файл " + Quoted(path) + " не найден");
  else if (kind != FileKind::Regular)
    Fail(Quoted(path) + " — не файл базы данных Access: это " + QString::fromStdString(KindName(kind)));
  // By its size first, before a byte of it is read.
  if (const QFileInfo info(path); info.size() > kLargestJetFile)
    Fail("Файл " + Quoted(path) + " больше 2 ГБ (" + QString::number(info.size()) +
         " байт), а файл Access (Jet 4) больше не бывает: это не каталог сверл или файл "
         "повреждён. Файл не прочитан.");
  if (!f.open(QIODevice::ReadOnly))
    Fail("Не удаётся открыть файл " + Quoted(path) + ": " + QString::fromStdString(ReadProblem(path.toStdString())));
  const QByteArray head = f.read(0x20);
  static const char kMagic[4] = {0x00, 0x01, 0x00, 0x00};
  if (head.size() < 0x20 || std::memcmp(head.constData(), kMagic, 4) != 0 ||
      head.mid(4, 15) != "Standard Jet DB")
    Fail("Файл " + Quoted(path) + " не является базой данных Access (Jet 4)");
  const int version = static_cast<unsigned char>(head[0x14]);
  if (version != 1)
    Fail("Файл " + Quoted(path) + " — база данных Jet версии " + QString::number(version) +
         ", а импортируются только файлы Jet 4 (Access 2000–2003)");
  const qint64 size = f.size();
  if (size % kJetPageSize != 0)
    Fail("Файл " + Quoted(path) + " обрезан или повреждён: его размер " + QString::number(size) +
         " байт не кратен странице Jet (4096 байт)");
  if (size < 3 * kJetPageSize)
    Fail("Файл " + Quoted(path) + " обрезан: в нём всего " + QString::number(size / kJetPageSize) +
         " стр. по 4096 байт");
}

// Beside the executable, or where the installed package keeps its helpers.
QString ReaderProgram() {
#ifdef Q_OS_WIN
  const char* name = "virdal-mdb-read.exe";
#else
  const char* name = "virdal-mdb-read";
#endif
  return QString::fromStdString(ProgramFilePath(name, ProgramFileKind::Helper));
}

QString Hex(unsigned v) { return QString("%1").arg(v, 4, 16, QChar('0')).toUpper(); }

// Why a text cannot go into the catalogue as it is, or empty.
QString TextProblem(const std::u16string& t) {
  qsizetype characters = 0;
  for (std::size_t i = 0; i < t.size(); ++i, ++characters) {
    const char16_t c = t[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) {
      ++i;
      continue;
    }
    if (c >= 0xD800 && c < 0xE000) return "в тексте половина суррогатной пары U+" + Hex(c) + " без второй";
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return "в тексте управляющий символ U+" + Hex(c);
    if (c == 0xFFFE || c == 0xFFFF) return "в тексте символ U+" + Hex(c) + ", которого нет в Юникоде";
  }
  if (characters > kTextLength)
    return QString("текст длиннее %1 символов (%2)").arg(kTextLength).arg(characters);
  return {};
}

// Why a size cannot go into the catalogue as it is, or empty: a size is a
// finite, normal number (or zero).
QString SizeProblem(double d) {
  switch (std::fpclassify(d)) {
    case FP_NAN: return "не число (NaN)";
    case FP_INFINITE: return "бесконечность";
    case FP_SUBNORMAL: return "число " + QString::number(d, 'g', 17) + " меньше любого размера (денормализованное)";
    case FP_ZERO: return std::signbit(d) ? "минус ноль, которого каталог не хранит" : QString();
    default: return {};
  }
}

class RowChecker {
 public:
  RowChecker(const QString& path, const char* table) : path_(path), table_(QString::fromUtf8(table)) {}

  void next() { ++row_; }
  void problem(const QString& column, const QString& what) const {
    if (!what.isEmpty())
      Fail("Строка " + QString::number(row_) + " таблицы " + Quoted(table_) + " файла " + Quoted(path_) +
           ", столбец " + Quoted(column) + ": " + what);
  }
  // A key must be unique in its table.
  void unique(const QString& column, qint32 value) {
    const auto [at, added] = seen_.emplace(value, row_);
    if (!added) problem(column, QString("значение %1 уже есть в строке %2").arg(value).arg(at->second));
  }

 private:
  QString path_, table_;
  qint64 row_ = 0;
  std::unordered_map<qint32, qint64> seen_;
};

void CheckFits(const MdbCatalogueRows& rows, const QString& path) {
  RowChecker sizes(path, "Размеры");
  for (const MdbSizesRow& r : rows.sizes) {
    sizes.next();
    sizes.unique("id", r.id);
    for (int i = 0; i < 14; ++i)
      if (r.р[i]) sizes.problem("р" + QString::number(i + 1), SizeProblem(*r.р[i]));
  }
  RowChecker parts(path, "Детали");
  for (const MdbPartsRow& r : rows.parts) {
    parts.next();
    parts.unique("ключ", r.ключ);
    for (int i = 0; i < 5; ++i)
      if (r.texts[i])
        parts.problem(QString::fromUtf8(kMdbPartsTextColumns[i]),
                      TextProblem(r.texts[i]->toStdU16String()));
  }
}

// The reader ends when the program that started it ends, however it ends (a
// kill included): it would otherwise go on reading a file nobody waits for.
// On Linux the kernel sends it SIGKILL when this process dies; a parent that
// died before the child asked for that is seen by getppid() right after.
void EndWithThisProcess([[maybe_unused]] QProcess& process) {
#if defined(Q_OS_LINUX)
  const pid_t parent = ::getpid();
  process.setChildProcessModifier([parent] {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  });
#endif
}

// On Windows the reader goes into a job object that kills it when its last
// handle closes: this process holds that handle, and the system closes it
// when this process ends.
void TieToThisProcess([[maybe_unused]] QProcess& process) {
#if defined(Q_OS_WIN)
  static const HANDLE job = [] {
    HANDLE j = CreateJobObjectW(nullptr, nullptr);
    if (j) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return j;
  }();
  if (!job) return;
  if (HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                                 static_cast<DWORD>(process.processId()))) {
    AssignProcessToJobObject(job, child);
    CloseHandle(child);
  }
#endif
}

// Runs the reader on `path` and takes its rows.
class Reader {
 public:
  Reader(const QString& path, const MdbProgress& progress) : path_(path), progress_(progress) {}

  MdbCatalogueRows run() {
    const QString program = ReaderProgram();
    if (!QFileInfo(program).isExecutable())
      Fail("Не найдена программа чтения файлов .mdb " + Quoted(QDir::toNativeSeparators(program)) +
           ": она ставится вместе с Вирдалом; переустановите программу");
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    EndWithThisProcess(process_);
    process_.start(program, {path_});
    if (!process_.waitForStarted(kSilenceMs))
      Fail("Не удаётся запустить программу чтения файлов .mdb " + Quoted(QDir::toNativeSeparators(program)) +
           ": " + process_.errorString());
    TieToThisProcess(process_);
    for (;;) {
      while (process_.canReadLine()) {
        QByteArray line = process_.readLine();
        line.chop(1);
        take(line);
      }
      if (process_.bytesAvailable() > kLongestLine) answerNotUnderstood();
      if (process_.state() == QProcess::NotRunning) break;
      if (!process_.waitForReadyRead(kSilenceMs) && process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
        Fail("Файл " + Quoted(path_) + QString(" не прочитан: за %1 с не прочитано ни одной строки, файл "
                                               "повреждён или диск с ним не отвечает")
                                           .arg(kSilenceMs / 1000));
      }
    }
    process_.waitForFinished();
    if (process_.bytesAvailable() > 0) answerNotUnderstood();  // a line without its end
    if (!ended_)
      Fail("Файл " + Quoted(path_) + " повреждён и не читается: его чтение " +
           (process_.exitStatus() == QProcess::CrashExit ? QString("закончилось сбоем")
                                                          : QString("прервано (код %1)").arg(process_.exitCode())));
    if (progress_) progress_(done_, done_);
    return std::move(rows_);
  }

 private:
  [[noreturn]] void answerNotUnderstood() {
    process_.kill();
    process_.waitForFinished();
    Fail("Программа чтения файлов .mdb " + Quoted(QDir::toNativeSeparators(ReaderProgram())) +
         " ответила не так, как ожидалось: переустановите Вирдал");
  }

  void take(const QByteArray& line) {
    if (!headerSeen_) {
      if (line.toStdString() != mdbrows::kHeader) answerNotUnderstood();
      headerSeen_ = true;
      return;
    }
    const auto parsed = mdbrows::Parse(std::string_view(line.constData(), static_cast<size_t>(line.size())));
    if (!parsed || ended_) answerNotUnderstood();
    if (const auto* e = std::get_if<mdbrows::Error>(&*parsed)) {
      process_.waitForFinished();
      Fail(QString::fromStdString(e->message));
    }
    if (const auto* i = std::get_if<mdbrows::Ignored>(&*parsed)) {
      if (total_) answerNotUnderstood();
      rows_.ignoredColumns << QString::fromStdString(i->column);
    } else if (const auto* t = std::get_if<mdbrows::Total>(&*parsed)) {
      if (total_) answerNotUnderstood();
      total_ = *t;
      if (progress_) progress_(0, t->sizes + t->parts);
    } else if (const auto* s = std::get_if<mdbrows::Sizes>(&*parsed)) {
      if (!total_ || !rows_.parts.empty() || qint64(rows_.sizes.size()) >= total_->sizes) answerNotUnderstood();
      rows_.sizes.push_back({s->id, s->р});
      tick();
    } else if (const auto* p = std::get_if<mdbrows::Parts>(&*parsed)) {
      if (!total_ || qint64(rows_.sizes.size()) != total_->sizes || qint64(rows_.parts.size()) >= total_->parts)
        answerNotUnderstood();
      MdbPartsRow r;
      r.ключ = p->ключ;
      r.код_детали = p->код_детали;
      for (int k = 0; k < 5; ++k)
        if (p->texts[k]) r.texts[k] = QString::fromStdU16String(*p->texts[k]);
      r.номер_чертежа = p->номер_чертежа;
      r.id = p->id;
      rows_.parts.push_back(std::move(r));
      tick();
    } else if (std::holds_alternative<mdbrows::End>(*parsed)) {
      if (!total_ || qint64(rows_.sizes.size()) != total_->sizes || qint64(rows_.parts.size()) != total_->parts)
        answerNotUnderstood();
      ended_ = true;
    }
  }

  void tick() {
    ++done_;
    if (progress_ && done_ % 256 == 0) progress_(done_, std::max<qint64>(total_->sizes + total_->parts, done_));
  }

  QString path_;
  const MdbProgress& progress_;
  QProcess process_;
  MdbCatalogueRows rows_;
  std::optional<mdbrows::Total> total_;
  bool headerSeen_ = false;
  bool ended_ = false;
  qint64 done_ = 0;
};

}  // namespace

MdbCatalogueRows ReadMdbCatalogue(const QString& mdbPath, const MdbProgress& progress) {
  CheckJetFile(mdbPath);
  MdbCatalogueRows rows = Reader(mdbPath, progress).run();
  CheckFits(rows, mdbPath);
  return rows;
}

}  // namespace virdal
