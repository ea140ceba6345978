// Who may open a catalogue file and what they leave behind: a reader without
// write rights and the designer who writes it, as two Unix users; and the
// places that hold no catalogue file at all.

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <functional>

#include "store/Catalogue.h"
#include "sizing/SizeCalculation.h"
#include "tests/store/StoreTestSupport.h"

using namespace virdal;
using namespace storetest;

namespace {

constexpr uid_t kOwner = 65533;   // the designer who made the catalogue and writes it
constexpr uid_t kReader = 65534;  // nobody: may read the catalogue, not write it

// Runs `work` in a child process as user and group `uid`; whether it held
// (the child says on stderr what did not).
bool AsUser(uid_t uid, const std::function<bool()>& work) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(100);
    bool held = false;
    try {
      held = work();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    std::fflush(stderr);
    _exit(held ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Says(const std::string& message, const char* fragment) {
  if (message.find(fragment) != std::string::npos) return true;
  std::fprintf(stderr, "«%s» not in: %s\n", fragment, message.c_str());
  return false;
}

// The files of a folder with their owners.
QStringList Entries(const QString& folder) {
  QStringList e;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
    e << f.fileName() + ":" + QString::number(f.ownerId());
  return e;
}

QByteArray Bytes(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

class CatalogueAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "acting as two users needs root";
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
  }
  // A folder of the owner's, left with `mode`, holding a catalogue of one
  // drill that the owner made; the catalogue's path.
  QString ownersCatalogue(const QString& name, mode_t mode) {
    const QString folder = base.filePath(name);
    const QByteArray f = QFile::encodeName(folder);
    EXPECT_EQ(mkdir(f.constData(), 0755), 0);
    EXPECT_EQ(chown(f.constData(), kOwner, kOwner), 0);
    const QString path = folder + "/sverla.db";
    EXPECT_TRUE(AsUser(kOwner, [&] {
      const auto c = OpenCatalogue(path);
      return c->appendDrill(CalculateSizes(2.5, 14)).id == 1;
    }));
    EXPECT_EQ(chmod(f.constData(), mode), 0);
    return path;
  }
  // The owner stores a second drill.
  static bool OwnerDesigns(const QString& path) {
    return AsUser(kOwner, [&] {
      const auto c = OpenCatalogue(path);
      return c->appendDrill(CalculateSizes(3, 20)).id == 2 && c->drillList().size() == 2;
    });
  }
  QTemporaryDir base;
};

}  // namespace

TEST_F(CatalogueAccess, ReaderLeavesNothingThatLocksTheOwnerOut) {
  struct Case {
    const char* name;
    mode_t folderMode;
    bool logFilesKept;    // else removed, as a program that deletes them on close leaves it
    const char* refusal;  // nullptr: the reader reads the catalogue
  };
  const Case cases[] = {
      {"shared folder, log files kept", 0777, true, nullptr},
      {"owner's folder, log files kept", 0755, true, nullptr},
      {"shared folder, no log files", 0777, false, "SQLite создал бы их от вашего имени"},
      {"owner's folder, no log files", 0755, false, "ни на файл каталога, ни на его папку"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QString path = ownersCatalogue(k.name, k.folderMode);
    const QString folder = QFileInfo(path).path();
    // The catalogue keeps its log files, owned by the owner, with the file's mode.
    ASSERT_EQ(Entries(folder), QStringList({"sverla.db:65533", "sverla.db-shm:65533",
                                            "sverla.db-wal:65533"}));
    if (!k.logFilesKept) {
      QFile::remove(path + "-wal");
      QFile::remove(path + "-shm");
    }
    const QStringList files = Entries(folder);
    const QByteArray bytes = Bytes(path);

    EXPECT_TRUE(AsUser(kReader, [&] {
      if (k.refusal) {
        try {
          const auto c = OpenCatalogue(path);
        } catch (const CatalogueError& e) {
          return Says(e.what(), k.refusal) && Says(e.what(), "«sverla.db-wal» и «sverla.db-shm»") &&
                 Says(e.what(), "Нужно право записи на файл каталога");
        }
        return Says("opened", "refused");
      }
      const auto c = OpenCatalogue(path);
      if (c->drillList().size() != 1 || c->sizeTexts(1)[0] != "2,5") return Says("", "the drill");
      try {
        c->appendDrill(CalculateSizes(3, 20));
      } catch (const CatalogueError& e) {
        return Says(e.what(), "открыт только для чтения") &&
               Says(e.what(), "нет права записи на файл каталога.");
      }
      return Says("stored", "refused");
    }));
    EXPECT_EQ(Entries(folder), files);
    EXPECT_EQ(Bytes(path), bytes);
    EXPECT_TRUE(OwnerDesigns(path));
  }
}

TEST_F(CatalogueAccess, LogFilesAReaderLeftAreNamedToTheWriter) {
  const QString path = ownersCatalogue("left", 0777);
  QFile::remove(path + "-wal");
  QFile::remove(path + "-shm");
  // A reader's program that simply reads the file (an older version of this
  // one did so) leaves log files of its own, which the owner cannot write.
  ASSERT_TRUE(AsUser(kReader, [&] {
    bool read = false;
    WithSqlite(path, [&](QSqlDatabase& db) {
      read = Sql(db, "SELECT count(*) FROM \"Размеры\"").toInt() == 1;
    });
    return read;
  }));
  ASSERT_EQ(QFileInfo(path + "-shm").ownerId(), kReader);

  EXPECT_TRUE(AsUser(kOwner, [&] {
    const auto c = OpenCatalogue(path);
    if (c->drillList().size() != 1) return Says("", "the drill");
    try {
      c->appendDrill(CalculateSizes(3, 20));
    } catch (const CatalogueError& e) {
      return Says(e.what(), "не удалось сохранить новое сверло") &&
             Says(e.what(), "«sverla.db-wal» (владелец nobody, права rw-r--r-- (644))") &&
             Says(e.what(), "«sverla.db-shm» (владелец nobody, права rw-r--r-- (644))") &&
             Says(e.what(), "можно удалить");
    }
    return Says("stored", "refused");
  }));
  // With them gone (nobody has the catalogue open), the owner designs again.
  QFile::remove(path + "-wal");
  QFile::remove(path + "-shm");
  EXPECT_TRUE(OwnerDesigns(path));
}

// On a read-only file system nobody can write the catalogue: it is read as it
// stands, without log files.
TEST_F(CatalogueAccess, CatalogueOnAReadOnlyFileSystemIsRead) {
  const QString mount = base.filePath("cd");
  QDir().mkpath(mount);
  const auto run = [](const QStringList& args) {
    QProcess p;
    p.start("mount", args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  };
  if (!run({"-t", "tmpfs", "-o", "size=4m", "tmpfs", mount}))
    GTEST_SKIP() << "cannot mount a file system here";
  struct Unmount {
    QString at;
    ~Unmount() { QProcess::execute("umount", {at}); }
  } unmount{mount};
  const QString path = mount + "/sverla.db";
  {
    const auto c = OpenCatalogue(path);
    c->appendDrill(CalculateSizes(2.5, 14));
  }
  QFile::remove(path + "-wal");
  QFile::remove(path + "-shm");
  ASSERT_TRUE(run({"-o", "remount,ro", mount}));
  const auto c = OpenCatalogue(path);
  EXPECT_EQ(c->drillList().size(), 1u);
  EXPECT_EQ(c->loadDrillForDrawing(1).sizes, CalculateSizes(2.5, 14));
  try {
    c->appendDrill(CalculateSizes(3, 20));
    ADD_FAILURE() << "stored on a read-only file system";
  } catch (const CatalogueError& e) {
    EXPECT_NE(std::string(e.what()).find("только для чтения"), std::string::npos) << e.what();
  }
}

// What SQLite would keep in memory, or read as a URI of its own, is no
// catalogue file: a drill stored there would be gone with the program.
TEST(CataloguePlaces, PlacesThatAreNoCatalogueFileAreRefused) {
  struct Case {
    QString where;
    const char* fragment;
  };
  const Case cases[] = {
      {"", "Каталог не задан"},
      {"  ", "Каталог не задан"},
      {":memory:", "«:memory:» — не файл"},
      {"file:sverla.db?mode=memory", "«file:sverla.db?mode=memory» — адрес SQLite"},
      {"file::memory:?cache=shared", "адрес SQLite, а не путь к файлу"},
      {"file:sverla.db", "Укажите путь к файлу каталога («sverla.db»)"},
      {"FILE:sverla.db?mode=rwc", "адрес SQLite"},
      // An address Qt cannot read is still shown as given, without the password.
      {"postgresql://designer:secret@127.0.0.1:99999/cat",
       "Адрес каталога «postgresql://designer@127.0.0.1:99999/cat» не понят"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.where.toStdString());
    try {
      const auto c = OpenCatalogue(k.where);
      ADD_FAILURE() << "accepted";
    } catch (const CatalogueError& e) {
      EXPECT_NE(std::string(e.what()).find(k.fragment), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
    // The command line: no drill reported, nothing made, one line and a failure.
    QTemporaryDir dir;
    const CliResult r =
        RunCli({"--db", k.where, "design", "--diameter", "2,5", "--depth", "14"}, dir.path());
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.fragment))) << r.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
  }
}
