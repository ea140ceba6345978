// The SQLite catalogue's file as the operating system sees it: its place, its
// header, the rights this process has on it, its folder and its log files,
// and the messages that name what is missing.

#include "SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#endif
#if defined(Q_OS_WIN)
#include <windows.h>
#endif

#include "Catalogue.h"
#include "SqlSteps.h"
#include "SystemError.h"

namespace virdal::sqlitefile {

// The SQLite file header: refuse what is not an SQLite file, or an SQLite file
// cut short, before SQLite itself touches it.
void CheckSqliteHeader(const QString& path, const QString& shown) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw CatalogueError(
        ("Нет доступа к файлу каталога " + shown + ": " +
         QString::fromStdString(ReadProblem(path.toStdString())))
            .toStdString());
  const QByteArray h = f.read(100);
  const qint64 size = f.size();
  f.close();
  static const QByteArray magic("SQLite format 3\0", 16);
  if (!h.startsWith(magic))
    throw CatalogueError(("Файл " + shown +
                          " не является каталогом сверл: это не база данных SQLite. "
                          "Файл не изменён.")
                             .toStdString());
  if (h.size() < 100)
    throw CatalogueError(("Файл каталога " + shown +
                          " обрезан (повреждён); восстановите его из резервной копии. "
                          "Файл не изменён.")
                             .toStdString());
  auto be = [&](int at, int n) {
    quint32 v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<quint8>(h[at + i]);
    return v;
  };
  quint32 pageSize = be(16, 2);
  if (pageSize == 1) pageSize = 65536;
  const quint32 pages = be(28, 4);
  const bool pagesValid = pages > 0 && be(24, 4) == be(92, 4);
  // With a write-ahead log present the file may legitimately lag behind its
  // header until the log is checkpointed.
  const QFileInfo wal(path + "-wal");
  const bool walPending = wal.exists() && wal.size() > 0;
  if (pagesValid && !walPending && size < qint64(pages) * pageSize)
    throw CatalogueError(("Файл каталога " + shown + " обрезан (повреждён): в нём " +
                          QString::number(size) + " байт вместо " +
                          QString::number(qint64(pages) * pageSize) +
                          "; восстановите его из резервной копии. Файл не изменён.")
                             .toStdString());
}

// The forms of a catalogue's place that SQLite reads as no file of its own:
// an empty name (a temporary database), ":memory:" and every "file:" URI
// (memory databases, shared caches, other modes). A drill stored there would
// be reported saved and be gone with the program.
void CheckCatalogueFile(const QString& where) {
  const QString shown = Quote(where);
  if (where.trimmed().isEmpty())
    throw CatalogueError(
        "Каталог не задан: укажите путь к файлу каталога или адрес "
        "postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР:ПОРТ/БАЗА.");
  if (where == ":memory:")
    throw CatalogueError((shown +
                          " — не файл: такой каталог SQLite держит в памяти, и сверла в нём "
                          "пропали бы с концом программы. Укажите путь к файлу каталога.")
                             .toStdString());
  if (where.startsWith("file:", Qt::CaseInsensitive)) {
    const QUrl url(where);
    const bool plainFile = url.isValid() && !url.hasQuery() && !url.hasFragment() &&
                           (url.host().isEmpty() || url.host() == "localhost") &&
                           !url.path().isEmpty() && url.path() != ":memory:";
    throw CatalogueError(
        (shown +
         " — адрес SQLite, а не путь к файлу: по такому адресу SQLite может держать каталог в "
         "памяти или открыть его не так, как файл, и сверла в нём могли бы пропасть. Укажите "
         "путь к файлу каталога" +
         (plainFile ? " (" + Quote(QDir::toNativeSeparators(url.toLocalFile())) + ")" : QString()) +
         ".")
            .toStdString());
  }
}

// Whether the file header says write-ahead logging (read and write versions 2).
bool HeaderSaysLog(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray h = f.read(20);
  return h.size() == 20 && h[18] == 2 && h[19] == 2;
}

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// Whether this process may write `path` (by its effective user).
bool MayWrite(const QString& path) {
#if defined(Q_OS_UNIX)
  return ::eaccess(QFile::encodeName(path).constData(), W_OK) == 0;
#else
  return QFileInfo(path).isWritable();
#endif
}

// Whether this process may make and remove files in the folder of `path`.
bool MayWriteFolder(const QString& path) {
#if defined(Q_OS_UNIX)
  return ::eaccess(QFile::encodeName(FolderOf(path)).constData(), W_OK | X_OK) == 0;
#else
  return QFileInfo(FolderOf(path)).isWritable();
#endif
}

bool OnReadOnlyFileSystem(const QString& path) {
#if defined(Q_OS_UNIX)
  struct statvfs fs {};
  return ::statvfs(QFile::encodeName(path).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
#else
  Q_UNUSED(path);
  return false;
#endif
}

std::optional<QString> NetworkFileSystem(const QString& path) {
  const QByteArray pretend = qgetenv("VIRDAL_TEST_NETWORK_FS");
  if (!pretend.isEmpty()) return QString::fromUtf8(pretend);
  const QString folder = FolderOf(path);
#if defined(Q_OS_LINUX)
  struct statfs fs {};
  if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0) return std::nullopt;
  // The magic numbers of the kernel's network and cluster file systems
  // (linux/magic.h and the file systems' own headers); FUSE counts as one,
  // since sshfs, gluster and the like are reached through it.
  static const struct {
    quint32 magic;
    const char* kind;
  } kRemote[] = {
      {0xFF534D42u, "cifs"},  {0xFE534D42u, "smb3"},   {0x517Bu, "smb"},
      {0x6969u, "nfs"},       {0x65735546u, "fuse"},   {0x5346414Fu, "afs"},
      {0x6B414653u, "afs"},   {0x01021997u, "9p"},     {0x00C36400u, "ceph"},
      {0x73757245u, "coda"},  {0x564Cu, "ncp"},        {0x0BD00BD0u, "lustre"},
      {0x47504653u, "gpfs"},  {0x19830326u, "fhgfs"},  {0x013111A8u, "ibrix"},
  };
  const quint32 type = static_cast<quint32>(fs.f_type);
  for (const auto& r : kRemote)
    if (r.magic == type) return QString::fromLatin1(r.kind);
  return std::nullopt;
#elif defined(Q_OS_WIN)
  const QString native = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
  if (native.startsWith("\\\\")) return QStringLiteral("UNC");
  const QString root = native.left(3);
  if (root.size() == 3 && root[1] == ':' &&
      GetDriveTypeW(reinterpret_cast<const wchar_t*>(root.utf16())) == DRIVE_REMOTE)
    return QStringLiteral("сетевой диск");
  return std::nullopt;
#else
  Q_UNUSED(folder);
  return std::nullopt;
#endif
}

QString NetworkShareWarning(const QString& path, const QString& kind, bool exclusive) {
  return "Каталог " + Quote(QDir::toNativeSeparators(path)) + " лежит в сетевой папке " +
         Quote(QDir::toNativeSeparators(FolderOf(path))) + " (файловая система " + kind +
         "). Если в него одновременно пишут два компьютера, каталог будет испорчен. Каталог, "
         "с которым работают несколько компьютеров, держите в базе PostgreSQL (адрес "
         "postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР:ПОРТ/БАЗА; README, раздел «A catalogue shared by "
         "several computers»). " +
         (exclusive ? QString("Каталог открыт в монопольном режиме (настройка SqliteLocking): "
                              "пока программа работает с ним, другие ждут.")
                    : QString("Монопольный режим выключен настройкой SqliteLocking = normal: "
                              "работайте с каталогом только с одного компьютера."));
}

namespace {

QString LogFileName(const QString& path, const char* suffix) {
  return QFileInfo(path).fileName() + QString::fromLatin1(suffix);
}

// "файла журнала «a»" or "файлов журнала «a» и «b»".
QString LogFilesPhrase(const QStringList& names) {
  QStringList quoted;
  for (const QString& n : names) quoted << Quote(n);
  return (names.size() == 1 ? "файла журнала " : "файлов журнала ") + quoted.join(" и ");
}

}  // namespace

// A reader that SQLite would make create the log files of a catalogue in
// write-ahead-log mode, or that cannot have them made: what is missing and
// the rights needed.
QString MissingLogFilesMessage(const QString& path, bool fileWritable, bool folderWritable) {
  QStringList missing;
  for (const char* suffix : {"-wal", "-shm"})
    if (!QFileInfo::exists(path + suffix)) missing << LogFileName(path, suffix);
  const QString files = LogFilesPhrase(missing);
  const QString folder = Quote(QDir::toNativeSeparators(FolderOf(path)));
  const QString opener =
      " — или пусть каталог откроет тот, у кого эти права есть: программа оставляет файлы "
      "журнала рядом с каталогом, и тогда его можно читать без права записи.";
  QString m = "Каталог " + Quote(path) + " нельзя открыть: ";
  if (fileWritable)
    m += "нет права записи в его папку " + folder + ", а рядом с каталогом нет " + files +
         ", без которых SQLite его не откроет. Нужно право записи в папку каталога" +
         opener;
  else if (folderWritable)
    m += "у вас нет права записи на файл каталога, а рядом с ним нет " + files +
         ": SQLite создал бы их от вашего имени, и другие пользователи больше не "
         "смогли бы сохранять в каталог сверла. Нужно право записи на файл каталога" +
         opener;
  else
    m += "у вас нет права записи ни на файл каталога, ни на его папку " + folder +
         ", а без " + files + " рядом с ним SQLite не может его прочитать. Нужно "
         "право записи на файл каталога и его папку" + opener;
  return m;
}

namespace {

#if defined(Q_OS_UNIX)
QString UserName(uid_t uid) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found)
    return QString::fromLocal8Bit(found->pw_name);
  return "uid " + QString::number(uid);
}

QString ModeText(mode_t mode) {
  const char* letters = "rwxrwxrwx";
  QString t;
  for (int bit = 0; bit < 9; ++bit) t += (mode & (0400 >> bit)) ? QChar(letters[bit]) : QChar('-');
  return t + QStringLiteral(" (%1)").arg(mode & 0777, 3, 8, QChar('0'));
}
#endif

}  // namespace

// The log files of the catalogue at `path` that exist and that this process
// may not write, with their owners and modes; empty when there are none.
QString UnwritableLogFiles(const QString& path) {
#if defined(Q_OS_UNIX)
  QStringList found;
  for (const char* suffix : {"-wal", "-shm"}) {
    const QString file = path + suffix;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || MayWrite(file)) continue;
    found << Quote(LogFileName(path, suffix)) + " (владелец " + UserName(st.st_uid) +
                 ", права " + ModeText(st.st_mode) + ")";
  }
  if (found.isEmpty()) return {};
  const QFileInfo wal(path + "-wal");
  return "Причина — файлы журнала каталога, в которые вам нельзя писать: " + found.join(", ") +
         ". " +
         (wal.exists() && wal.size() > 0
              ? "Нужно право записи на них (удалять их нельзя: в " +
                    Quote(LogFileName(path, "-wal")) +
                    " есть изменения, ещё не перенесённые в файл каталога)."
              : QString("Когда каталог никем не открыт, их можно удалить (программа "
                        "создаст их заново); или нужно право записи на них."));
#else
  Q_UNUSED(path);
  return {};
#endif
}

QString ReadOnlyCause(const QString& path) {
  if (!MayWrite(path)) return "У вас нет права записи на файл каталога.";
  const QString files = UnwritableLogFiles(path);
  if (!files.isEmpty()) return files;
  if (!MayWriteFolder(path))
    return "У вас нет права записи в папку каталога " +
           Quote(QDir::toNativeSeparators(FolderOf(path))) + ".";
  return "Проверьте права на файл и его папку.";
}

}  // namespace virdal::sqlitefile
