// Batches run as a user runs them, as real processes: each stored drill and
// each drawn file is reported as soon as it is done, so that a batch stopped
// by Ctrl+C, SIGTERM, a closed pipe or even SIGKILL has reported exactly what
// the catalogue holds; a rerun with --reuse stores nothing twice; the table is
// read as a stream with bounded lines and memory.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>

namespace {

struct CliRun {
  int status = -1;  // the exit code; -1 when killed by a signal or not ended
  QByteArray out, err;
};

CliRun Cli(const QStringList& args, const QByteArray& input = {}, rlim_t addressSpace = RLIM_INFINITY) {
  QProcess p;
  if (addressSpace != RLIM_INFINITY)
    p.setChildProcessModifier([addressSpace] {
      const rlimit limit{addressSpace, addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    });
  p.start(VIRDAL_CLI, args);
  if (!input.isNull()) {
    p.write(input);
    p.closeWriteChannel();
  }
  p.waitForFinished(240000);
  CliRun r;
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

// Holes that all give distinct drills: "D;H" with the decimal comma.
QByteArray Holes(int count, int from = 0) {
  QByteArray csv = "диаметр;глубина\n";
  for (int i = from; i < from + count; ++i) {
    const double d = 1 + (i % 4000) * 0.01;
    csv += QString::number(d, 'f', 2).replace('.', ',').toUtf8() + ';' +
           QString::number(d * (2 + i / 4000), 'f', 2).replace('.', ',').toUtf8() + '\n';
  }
  return csv;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// The ids the catalogue lists.
QSet<int> CatalogueIds(const QString& db) {
  const CliRun r = Cli({"--db", db, "list"});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  QSet<int> ids;
  for (const QByteArray& line : r.out.split('\n'))
    if (!line.isEmpty()) ids.insert(line.left(line.indexOf('\t')).toInt());
  return ids;
}

// The ids of the report lines of design --from: «line, id, designation».
QSet<int> ReportedIds(const QByteArray& out) {
  QSet<int> ids;
  for (const QByteArray& line : out.split('\n')) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> cells = line.split('\t');
    EXPECT_GE(cells.size(), 3) << line.toStdString();
    if (cells.size() >= 2) ids.insert(cells[1].toInt());
  }
  return ids;
}

// Starts virdal-cli, waits until its stdout holds `lines` whole lines, sends
// `signal`, and collects the rest until it ends.
CliRun SignalledRun(const QStringList& args, int lines, int signal) {
  QProcess p;
  p.start(VIRDAL_CLI, args);
  EXPECT_TRUE(p.waitForStarted());
  CliRun r;
  while (r.out.count('\n') < lines && p.state() == QProcess::Running) {
    p.waitForReadyRead(1000);
    r.out += p.readAllStandardOutput();
  }
  EXPECT_EQ(p.state(), QProcess::Running) << "the batch ended before it was stopped";
  ::kill(static_cast<pid_t>(p.processId()), signal);
  p.waitForFinished(120000);
  r.out += p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

TEST(DesignFromFile, AStoppedBatchHasReportedEveryDrillItStored) {
  QTemporaryDir dir;
  const QString csv = dir.filePath("holes.csv");
  WriteFile(csv, Holes(20000));
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal);
    const QString db = dir.filePath(QStringLiteral("s%1.db").arg(signal));
    const CliRun r = SignalledRun({"--db", db, "design", "--from", csv}, 20, signal);
    const QSet<int> reported = ReportedIds(r.out);
    const QSet<int> stored = CatalogueIds(db);
    EXPECT_GE(reported.size(), 20);
    EXPECT_LT(stored.size(), 20000) << "not stopped";
    EXPECT_TRUE(stored.contains(reported)) << "a reported drill is not in the catalogue";
    if (signal == SIGKILL) {
      EXPECT_EQ(r.status, -1);
      EXPECT_LE(stored.size() - reported.size(), 1) << "more than the drill in flight unreported";
    } else {
      EXPECT_EQ(stored, reported);
      EXPECT_EQ(r.status, 128 + signal);
      EXPECT_TRUE(r.err.contains(QStringLiteral("Остановлено, прервано").toUtf8())) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(QStringLiteral("из 20000; Спроектировано сверл: %1;")
                                     .arg(stored.size())
                                     .toUtf8()))
          << r.err.toStdString();
    }
  }
}

TEST(DesignFromFile, AClosedPipeStopsTheBatchAndSaysSo) {
  QTemporaryDir dir;
  const QString csv = dir.filePath("holes.csv");
  WriteFile(csv, Holes(20000));
  const QString db = dir.filePath("s.db");
  QProcess sh;
  sh.start("/bin/sh", {"-c", "( \"$0\" --db \"$1\" design --from \"$2\" 2>\"$3\"; echo $? >\"$4\" ) | head -1",
                       VIRDAL_CLI, db, csv, dir.filePath("err"), dir.filePath("status")});
  ASSERT_TRUE(sh.waitForFinished(120000));
  EXPECT_EQ(sh.readAllStandardOutput().count('\n'), 1);
  QFile status(dir.filePath("status")), err(dir.filePath("err"));
  ASSERT_TRUE(status.open(QIODevice::ReadOnly) && err.open(QIODevice::ReadOnly));
  EXPECT_EQ(status.readAll().trimmed(), "141");
  const QString message = QString::fromUtf8(err.readAll());
  EXPECT_TRUE(message.contains("стандартный вывод закрыт")) << message.toStdString();
  EXPECT_TRUE(message.contains("Остановлено, стандартный вывод закрыт: обработано строк")) << message.toStdString();
  EXPECT_LT(CatalogueIds(db).size(), 20000);
}

// A batch keeps its connection from row to row, but another designer may
// still write between two rows: on a write-ahead log always, and on a file
// locked exclusively (a network share) because the batch lets it go there.
TEST(DesignFromFile, AnotherWriterWritesBetweenTheRowsOfABatch) {
  for (const char* share : {"", "nfs"}) {
    SCOPED_TRACE(*share ? "exclusive locking (network share)" : "write-ahead log");
    QTemporaryDir dir;
    const QString db = dir.filePath("s.db");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (*share) env.insert("VIRDAL_TEST_NETWORK_FS", share);
    p.setProcessEnvironment(env);
    p.start(VIRDAL_CLI, {"--db", db, "design", "--from", "-"});
    ASSERT_TRUE(p.waitForStarted());
    p.write("диаметр;глубина\n2,5;14\n");
    QByteArray out;
    while (!out.contains('\n') && p.state() == QProcess::Running) {
      p.waitForReadyRead(1000);
      out += p.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains('\n')) << p.readAllStandardError().toStdString();
    {
      // The batch now waits for its next line, between two transactions.
      QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "between-rows");
      other.setDatabaseName(db);
      other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=2000");
      ASSERT_TRUE(other.open());
      QSqlQuery q(other);
      EXPECT_TRUE(q.exec("BEGIN IMMEDIATE")) << q.lastError().text().toStdString();
      EXPECT_TRUE(q.exec("UPDATE \"Детали\" SET \"масса_детали\" = '0,2'")) << q.lastError().text().toStdString();
      EXPECT_TRUE(q.exec("COMMIT")) << q.lastError().text().toStdString();
      q = QSqlQuery();
      other.close();
    }
    QSqlDatabase::removeDatabase("between-rows");
    p.write("3;20\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(out.count('\n'), 2);
    EXPECT_EQ(CatalogueIds(db).size(), 2);
  }
}

// A rerun of a stopped batch with --reuse takes what was stored and stores
// the rest; a third run stores nothing; two equal lines give one drill.
TEST(DesignFromFile, ARerunWithReuseStoresNothingTwice) {
  QTemporaryDir dir;
  const QString db = dir.filePath("s.db");
  const QString first = dir.filePath("first.csv"), all = dir.filePath("all.csv");
  WriteFile(first, Holes(5));
  WriteFile(all, Holes(8) + "1,00;2,00\n");  // line 10 repeats line 2
  CliRun r = Cli({"--db", db, "design", "--from", first});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.count('\n'), 5);
  r = Cli({"--db", db, "design", "--from", all, "--reuse"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QList<QByteArray> lines = r.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 9);
  for (int i = 0; i < 9; ++i) {
    const bool taken = i < 5 || i == 8;
    EXPECT_EQ(lines[i].endsWith(QStringLiteral("\tвзято из каталога").toUtf8()), taken) << lines[i].toStdString();
  }
  EXPECT_TRUE(lines[8].startsWith("10\t1\t")) << lines[8].toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("Спроектировано сверл: 3; взято из каталога: 6; отказано строк: 0").toUtf8()))
      << r.err.toStdString();
  EXPECT_EQ(CatalogueIds(db).size(), 8);
  r = Cli({"--db", db, "design", "--from", all, "--reuse"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.count(QStringLiteral("взято из каталога").toUtf8()), 9);
  EXPECT_EQ(CatalogueIds(db).size(), 8);
  r = Cli({"design", "--from", all, "--reuse", "--dry-run"});
  EXPECT_EQ(r.status, 1);
}

// The table is read as a stream: a million lines are taken and one more is
// refused (whole from a file, past the cap from a pipe); a 100 MB line is
// refused within 300 MB of address space, quoted in about 80 characters.
TEST(DesignFromFile, TheTableIsBoundedInLinesAndInALinesLength) {
  QTemporaryDir dir;
  const QString million = dir.filePath("million.csv"), more = dir.filePath("more.csv");
  {
    QByteArray lines;
    for (int i = 0; i < 1000000; ++i) lines += "2,5;14\n";
    WriteFile(million, lines);
    WriteFile(more, lines + "3;20\n");
  }
  const rlim_t limit = rlim_t{300} << 20;
  CliRun r = Cli({"design", "--from", million, "--dry-run"}, {}, limit);
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("Проверено строк: 1000000; можно спроектировать: 1000000").toUtf8()))
      << r.err.toStdString();
  const QString db = dir.filePath("s.db");
  r = Cli({"--db", db, "design", "--from", more}, {}, limit);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("больше 1000000 строк").toUtf8())) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(db)) << "a refused file opened the catalogue";
  QFile piped(more);
  ASSERT_TRUE(piped.open(QIODevice::ReadOnly));
  r = Cli({"design", "--from", "-", "--dry-run"}, piped.readAll(), limit);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("строка 1000001: в файле больше 1000000 строк").toUtf8()))
      << r.err.right(400).toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("Проверено строк: 1000001; можно спроектировать: 1000000").toUtf8()));

  const QString huge = dir.filePath("huge.csv");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("2,5;14\n");
    const QByteArray block(1 << 20, 'x');
    for (int i = 0; i < 100; ++i) f.write(block);
    f.write("\r\n3;20\n");
  }
  r = Cli({"--db", db, "design", "--from", huge}, {}, limit);
  EXPECT_EQ(r.status, 1) << r.err.toStdString();
  EXPECT_EQ(r.out, "1\t1\t000.000-01\n3\t2\t000.000-02\n");
  EXPECT_LT(r.err.size(), 2000) << "the line was echoed";
  EXPECT_TRUE(r.err.contains(("строка 2: строка длиннее 4096 байт: «" + QByteArray(80, 'x') + "…»\n")))
      << r.err.toStdString();
}

// A cell is quoted escaped and cut: a NUL no longer cuts the message, an
// escape sequence reaches no terminal.
TEST(DesignFromFile, BadCellsAreQuotedEscapedAndCut) {
  QTemporaryDir dir;
  const QString csv = dir.filePath("bad.csv");
  WriteFile(csv, QByteArray("2\0" "5;14\n\x1b[31m;1\n", 15) + QByteArray(200, '7') + "x;3\n");
  const CliRun r = Cli({"design", "--from", csv, "--dry-run"});
  EXPECT_EQ(r.status, 1);
  const QString err = QString::fromUtf8(r.err);
  EXPECT_TRUE(err.contains("строка 1: диаметр отверстия «2\\x005»: Ошибка ввода данных!\n")) << r.err.toStdString();
  EXPECT_TRUE(err.contains("строка 2: диаметр отверстия «\\x1B[31m»: Ошибка ввода данных!\n")) << r.err.toStdString();
  EXPECT_TRUE(err.contains("строка 3: диаметр отверстия «" + QString(80, '7') + "…»: Ошибка ввода данных!\n"))
      << r.err.toStdString();
  EXPECT_FALSE(r.err.contains('\x1b'));
}

// A folder and a device are refused by their kind (nothing is read, no
// catalogue is made); standard input is read as a table, from a pipe.
TEST(DesignFromFile, FoldersAndDevicesAreRefusedStandardInputIsRead) {
  QTemporaryDir dir;
  const QString db = dir.filePath("s.db");
  const struct {
    QString path;
    const char* says;
  } refused[] = {{"/dev/zero", "это устройство"}, {dir.path(), "это папка"}, {dir.filePath("none.csv"), "не найден"}};
  for (const auto& c : refused) {
    for (const bool dry : {false, true}) {
      QStringList args = {"--db", db, "design", "--from", c.path};
      if (dry) args << "--dry-run";
      const CliRun r = Cli(args, {}, rlim_t{300} << 20);
      EXPECT_EQ(r.status, 1) << c.path.toStdString();
      EXPECT_TRUE(QString::fromUtf8(r.err).contains(c.says)) << r.err.toStdString();
      EXPECT_FALSE(QFile::exists(db));
    }
  }
  QProcess zero;  // standard input from a device other than a terminal
  zero.setStandardInputFile("/dev/zero");
  zero.start(VIRDAL_CLI, {"--db", db, "design", "--from", "-"});
  ASSERT_TRUE(zero.waitForFinished(30000));
  EXPECT_EQ(zero.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(zero.readAllStandardError()).contains("стандартный ввод")) ;

  const CliRun r = Cli({"--db", db, "design", "--from", "-"}, "2,5;14\n3;20\n");
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "1\t1\t000.000-01\n2\t2\t000.000-02\n");
  EXPECT_TRUE(r.err.contains(QStringLiteral("Спроектировано сверл: 2; отказано строк: 0").toUtf8())) << r.err.toStdString();
}

// A catalogue of `count` drills made by a batch.
void MakeCatalogue(const QString& db, int count) {
  const QString csv = db + ".csv";
  WriteFile(csv, Holes(count));
  const CliRun r = Cli({"--db", db, "design", "--from", csv});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
}

// The drawings of a folder and what was reported of them: «id, tab, file».
struct Drawn {
  QSet<QString> reported, present;
  QStringList leftovers;  // temporary files left in the folder
};
Drawn DrawnFiles(const QByteArray& out, const QString& folder) {
  Drawn d;
  for (const QByteArray& line : out.split('\n'))
    if (!line.isEmpty()) d.reported.insert(QFileInfo(QString::fromUtf8(line.mid(line.indexOf('\t') + 1))).fileName());
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    if (name.startsWith('.'))
      d.leftovers << name;
    else
      d.present.insert(name);
  }
  return d;
}

TEST(DrawAll, AStoppedBatchHasReportedEveryFileItWrote) {
  QTemporaryDir dir;
  const QString db = dir.filePath("s.db");
  MakeCatalogue(db, 400);
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal);
    const QString folder = dir.filePath(QStringLiteral("out%1").arg(signal));
    const CliRun r = SignalledRun({"--db", db, "draw", "--all", "-o", folder + "/", "--format", "svg"}, 3, signal);
    const Drawn d = DrawnFiles(r.out, folder);
    EXPECT_GE(d.reported.size(), 3);
    EXPECT_LT(d.present.size(), 400) << "not stopped";
    EXPECT_TRUE(d.present.contains(d.reported)) << "a reported file is missing";
    for (const QString& name : d.reported) {
      QFile f(QDir(folder).filePath(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_TRUE(f.readAll().trimmed().endsWith("</svg>")) << name.toStdString() << " is not whole";
    }
    if (signal == SIGKILL) {
      EXPECT_EQ(r.status, -1);
      // The files the workers had in hand may be written but not yet told.
      EXPECT_LE(d.present.size() - d.reported.size(), QThread::idealThreadCount());
    } else {
      EXPECT_EQ(r.status, 128 + signal);
      EXPECT_EQ(d.present, d.reported);
      EXPECT_EQ(d.leftovers, QStringList());
      EXPECT_TRUE(r.err.contains(QStringLiteral("Остановлено, прервано").toUtf8())) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(QStringLiteral(": %1 из 400").arg(d.reported.size()).toUtf8())) << r.err.toStdString();
    }
  }
}

// A failed drawing names its drill with the designation escaped, as list shows it.
TEST(DrawAll, FailureLinesShowDesignationsEscaped) {
  QTemporaryDir dir;
  const QString db = dir.filePath("s.db");
  MakeCatalogue(db, 3);
  {
    QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "edit");
    c.setDatabaseName(db);
    ASSERT_TRUE(c.open());
    QSqlQuery q(c);
    ASSERT_TRUE(q.exec("UPDATE \"Детали\" SET \"обозначение_детали\" = char(27) || '[2J' || char(13) || 'X' WHERE id = 2"));
    ASSERT_TRUE(q.exec("UPDATE \"Размеры\" SET \"р5\" = NULL WHERE id = 2"));
  }
  QSqlDatabase::removeDatabase("edit");
  const CliRun r = Cli({"--db", db, "draw", "--all", "-o", dir.filePath("out") + "/", "--format", "dxf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.count('\n'), 2);
  EXPECT_FALSE(r.err.contains('\x1b') || r.err.contains('\r')) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("id=2 \xC2\xAB\\x1B[2J\\rX\xC2\xBB")) << r.err.toStdString();
}

// A batch starts no more workers than the processors it may run on: under
// taskset, as in a container's cpuset, not every core of the machine.
TEST(DrawAll, TheWorkersAreTheProcessorsTheBatchMayUse) {
  QTemporaryDir dir;
  const QString db = dir.filePath("s.db");
  MakeCatalogue(db, 12);
  struct Case {
    const char* cpus;
    const char* threads;
  };
  for (const Case c : {Case{"0", "(потоков: 1)"}, Case{"0,1", "(потоков: 2)"}}) {
    for (const QStringList& output :
         {QStringList{"-o", dir.filePath(QStringLiteral("dxf%1").arg(c.cpus)) + "/", "--format", "dxf"},
          QStringList{"-o", dir.filePath(QStringLiteral("album%1.pdf").arg(c.cpus))}}) {
      SCOPED_TRACE(std::string(c.cpus) + " " + output.join(' ').toStdString());
      QProcess p;
      p.start("taskset", QStringList{"-c", c.cpus, VIRDAL_CLI, "--db", db, "draw", "--all"} + output);
      ASSERT_TRUE(p.waitForFinished(240000));
      const QByteArray err = p.readAllStandardError();
      EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
      EXPECT_TRUE(err.contains(QByteArray(c.threads))) << err.toStdString();
      EXPECT_EQ(p.readAllStandardOutput().count('\n'), 12);
    }
  }
}

// An album's workers each hold a PDF writer and its fonts: by itself it takes
// at most eight, so that its memory stays bounded on a machine of many
// cores, while a folder batch takes them all.
TEST(DrawAll, AnAlbumTakesAtMostEightWorkers) {
  if (QThread::idealThreadCount() < 10) GTEST_SKIP() << "fewer than 10 processors";
  QTemporaryDir dir;
  const QString db = dir.filePath("s.db");
  MakeCatalogue(db, 12);
  for (const auto& [output, threads] :
       {std::pair{QStringList{"-o", dir.filePath("album.pdf")}, "(потоков: 8)"},
        std::pair{QStringList{"-o", dir.filePath("dxf") + "/", "--format", "dxf"}, "(потоков: 10)"}}) {
    QProcess p;
    p.start("taskset", QStringList{"-c", "0-9", VIRDAL_CLI, "--db", db, "draw", "--all"} + output);
    ASSERT_TRUE(p.waitForFinished(240000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QByteArray(threads))) << err.toStdString();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
