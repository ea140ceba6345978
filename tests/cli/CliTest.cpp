// virdal-cli as a user runs it: list writes one line an entry whatever a
// designation or a name holds (control characters come out escaped, never
// raw), and standard error carries the program's messages only.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

QByteArray Cli(const QStringList& args, int* status = nullptr, QByteArray* err = nullptr,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
               rlim_t addressSpace = RLIM_INFINITY) {
  QProcess p;
  p.setProcessEnvironment(env);
  if (addressSpace != RLIM_INFINITY)
    p.setChildProcessModifier([addressSpace] {
      const rlimit limit{addressSpace, addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    });
  p.start(VIRDAL_CLI, args);
  p.waitForFinished(30000);
  if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  if (err) *err = p.readAllStandardError();
  return p.readAllStandardOutput();
}

TEST(CliList, ControlCharactersOfATextAreShownEscaped) {
  QTemporaryDir dir;
  const QString db = dir.filePath("sverla.db");
  int status = -1;
  Cli({"--db", db, "design", "--diameter", "2,5", "--depth", "14"}, &status);
  ASSERT_EQ(status, 0);
  Cli({"--db", db, "design", "--diameter", "3", "--depth", "20"}, &status);
  ASSERT_EQ(status, 0);
  {
    QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "edit");
    c.setDatabaseName(db);
    ASSERT_TRUE(c.open());
    QSqlQuery q(c);
    // A carriage return that would start the line anew, and a terminal's
    // colour code.
    ASSERT_TRUE(q.exec("UPDATE \"Детали\" SET \"обозначение_детали\" = '1' || char(13) || '2', "
                       "\"наименование_детали\" = char(27) || '[31mСверло' WHERE id = 1"));
  }
  QSqlDatabase::removeDatabase("edit");
  EXPECT_EQ(QString::fromUtf8(Cli({"--db", db, "list"}, &status)),
            QString::fromUtf8("1\t1\\r2  \\x1B[31mСверло\n2\t000.000-02  Сверло\n"));
  EXPECT_EQ(status, 0);
}

TEST(CliVersion, PrintsTheProjectVersion) {
  int status = -1;
  EXPECT_EQ(QString::fromUtf8(Cli({"--version"}, &status)),
            QStringLiteral("virdal-cli " VIRDAL_PROJECT_VERSION "\n3D-модели: есть\n"));
  EXPECT_EQ(status, 0);
}

// The help in every spelling a user may try, for the program and for one
// command; --db without a value says so, wherever it stands.
TEST(CliHelp, EverySpellingShowsItAndAMissingDbValueIsNamed) {
  int status = -1;
  const QByteArray whole = Cli({"help"}, &status);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(whole.contains("\n  copy --from")) << whole.constData();
  for (const char* spelling : {"-h", "--help", "/?"}) {
    EXPECT_EQ(Cli({spelling}, &status), whole) << spelling;
    EXPECT_EQ(status, 0) << spelling;
    const QByteArray one = Cli({"copy", spelling}, &status);
    EXPECT_TRUE(one.startsWith("Использование: virdal-cli copy --from")) << one.constData();
    EXPECT_EQ(status, 0) << spelling;
  }
  for (const QStringList& args : std::vector<QStringList>{{"--db"}, {"--db", "--help"}, {"list", "--db"},
                                                          {"design", "--db", "--reuse"}}) {
    QByteArray err;
    Cli(args, &status, &err);
    EXPECT_EQ(status, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(QString::fromUtf8(err).startsWith("virdal-cli: после --db нужно значение"))
        << args.join(' ').toStdString() << ": " << err.constData();
  }
}

// design --reuse: a drill of the same sizes already stored is shown instead
// of a new one; only the very same sizes count.
TEST(CliDesign, ReuseShowsTheStoredDrillOfTheSameSizes) {
  QTemporaryDir dir;
  const QString db = dir.filePath("sverla.db");
  const auto design = [&](const char* d, const char* h, bool reuse, QByteArray* err = nullptr) {
    int status = -1;
    QStringList args = {"--db", db, "design", "--diameter", d, "--depth", h};
    if (reuse) args << "--reuse";
    const QString out = QString::fromUtf8(Cli(args, &status, err));
    EXPECT_EQ(status, 0) << out.toStdString();
    return out.section('\n', 0, 0);  // id=N
  };
  EXPECT_EQ(design("3", "20", false), "id=1");
  EXPECT_EQ(design("2,5", "14", false), "id=2");
  QByteArray err;
  EXPECT_EQ(design("2.5", "14", true, &err), "id=2");
  EXPECT_TRUE(QString::fromUtf8(err).contains("уже есть")) << err.toStdString();
  EXPECT_EQ(design("4", "25", true), "id=3");  // none yet: a new one
  {
    QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "edit");
    c.setDatabaseName(db);
    ASSERT_TRUE(c.open());
    QSqlQuery q(c);
    ASSERT_TRUE(q.exec("UPDATE \"Размеры\" SET \"р5\" = 7.25 WHERE id = 2"));
  }
  QSqlDatabase::removeDatabase("edit");
  EXPECT_EQ(design("2,5", "14", true), "id=4");  // its sizes were changed
  int status = -1;
  Cli({"--db", db, "design", "--from", dir.filePath("x.csv"), "--reuse"}, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Cli({"--db", db, "list"}).count('\n'), 4);
}

// Qt's own lines (here its plug-in loader's, which QT_DEBUG_PLUGINS turns on;
// its SQL drivers' warnings while a server restarts go the same way) stay
// off standard error unless VIRDAL_DEBUG asks for them.
TEST(CliMessages, QtsOwnLinesOnlyWhenDebugging) {
  QTemporaryDir dir;
  const QStringList list = {"--db", dir.filePath("sverla.db"), "list"};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_DEBUG_PLUGINS", "1");
  env.remove("VIRDAL_DEBUG");
  int status = -1;
  QByteArray err;
  Cli(list, &status, &err, env);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(QString::fromUtf8(err), "");  // a lister makes no catalogue, and says nothing
  env.insert("VIRDAL_DEBUG", "1");
  Cli(list, &status, &err, env);
  EXPECT_TRUE(err.contains("qt.core.plugin")) << err.toStdString();
}

// Holes far outside the range the drawings are made for are designed with
// the warning, and their drawings are made in every format within an address
// space of 1,5 GB (they once took 1,1 GB and more than 20 GB).
TEST(CliDesign, HugeHolesAreWarnedAboutAndDrawnInBoundedMemory) {
  QTemporaryDir dir;
  const QString db = dir.filePath("sverla.db");
  int status = -1;
  QByteArray err;
  Cli({"--db", db, "design", "--diameter", "2,5", "--depth", "14"}, &status, &err);
  ASSERT_EQ(status, 0);
  EXPECT_FALSE(err.contains("вне диапазона")) << err.toStdString();
  const struct {
    const char* diameter;
    const char* depth;
    const char* shown;
  } holes[] = {// about the largest hole whose sizes are still written in fixed notation
               {"1e14", "1e14", "Ø100000000000000 × 100000000000000"},
               {"2,5", "1000000", "Ø2,5 × 1000000"}};
  int id = 1;
  for (const auto& h : holes) {
    Cli({"--db", db, "design", "--diameter", h.diameter, "--depth", h.depth}, &status, &err);
    ASSERT_EQ(status, 0) << err.toStdString();
    // The range first; a part that cannot exist as drawn, on a line of its own.
    const QStringList lines = QString::fromUtf8(err).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QString::fromUtf8("virdal-cli: Отверстие %1 мм вне диапазона, для которого делаются чертежи "
                                          "(Ø0,1–50 мм, глубина 1–15 диаметров): чертёж может выйти неверным.")
                            .arg(QString::fromUtf8(h.shown)));
    for (qsizetype i = 1; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].startsWith(
          QString::fromUtf8("virdal-cli: Сверло для отверстия %1 мм не может быть").arg(QString::fromUtf8(h.shown))))
          << lines[i].toStdString();
    ++id;
    for (const char* ext : {"png", "svg", "pdf", "dxf"}) {
      const QString out = dir.filePath(QStringLiteral("%1.%2").arg(id).arg(ext));
      Cli({"--db", db, "draw", "--id", QString::number(id), "-o", out}, &status, &err,
          QProcessEnvironment::systemEnvironment(), rlim_t{1500} << 20);
      EXPECT_EQ(status, 0) << h.diameter << ' ' << ext << ": " << err.toStdString();
      EXPECT_GT(QFileInfo(out).size(), 0) << out.toStdString();
      EXPECT_LT(QFileInfo(out).size(), 1 << 20) << out.toStdString();
    }
  }
}

// A drill whose part cannot exist as drawn is stored with the warning on
// stderr, naming the size that breaks its condition.
TEST(CliDesign, APartThatCannotExistAsDrawnIsWarnedAboutAndStored) {
  QTemporaryDir dir;
  const QString db = dir.filePath("sverla.db");
  int status = -1;
  QByteArray err;
  const QByteArray out = Cli({"--db", db, "design", "--diameter", "2,5", "--depth", "15"}, &status, &err);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(out.startsWith("id=1\n")) << out.toStdString();
  EXPECT_TRUE(QString::fromUtf8(err).startsWith(
      QString::fromUtf8("virdal-cli: Сверло для отверстия Ø2,5 × 15 мм не может быть таким, как на чертеже: "
                        "R р8 = 1,38 больше ступени 1,121 между пером и шейкой")))
      << err.toStdString();
  EXPECT_TRUE(err.split('\n').front().endsWith(".")) << err.toStdString();
}

// The libraries a run of virdal-cli loaded, by file name, as the dynamic
// loader reports them (LD_DEBUG=libs, glibc's).
QSet<QString> LoadedLibraries(const QStringList& args, const QString& workDir, int* status) {
  QTemporaryDir log;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LD_DEBUG", "libs");
  env.insert("LD_DEBUG_OUTPUT", log.filePath("loader"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(workDir);
  p.start(VIRDAL_CLI, args);
  p.waitForFinished(30000);
  *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  QSet<QString> loaded;
  for (const QString& name : QDir(log.path()).entryList(QDir::Files)) {
    QFile f(log.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    // "  12345:     calling init: /lib/x86_64-linux-gnu/libQt6Core.so.6"
    for (const QByteArray& line : f.readAll().split('\n'))
      if (const qsizetype at = line.indexOf("calling init: "); at >= 0)
        loaded << QFileInfo(QString::fromLocal8Bit(line.mid(at + 14).trimmed())).fileName();
  }
  return loaded;
}

// The commands that draw no picture start without Qt Gui (nor fontconfig or
// the X libraries it brings); a picture loads it, through the picture module.
// A program whose modules are not beside it (a copy of virdal-cli alone)
// says which module it could not load, and the rest of its work stands.
TEST(CliStartUp, AMissingModuleIsNamed) {
  QTemporaryDir dir;
  const QString alone = dir.filePath("virdal-cli");
  ASSERT_TRUE(QFile::copy(VIRDAL_CLI, alone));
  int status = -1;
  Cli({"--db", dir.filePath("sverla.db"), "design", "--diameter", "2,5", "--depth", "14"}, &status);
  ASSERT_EQ(status, 0);
  struct Case {
    QStringList args;
    int status;
    const char* says;
  };
  for (const Case& c : {Case{{"draw", "--id", "1", "-o", dir.filePath("d.png")}, 1, "Не удалось загрузить модуль рисования «"},
                        Case{{"show", "--id", "1"}, 0, "масса по модели=нет: Не удалось загрузить модуль трёхмерных моделей «"}}) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(alone, QStringList{"--db", dir.filePath("sverla.db")} + c.args);
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), c.status) << out.toStdString();
    if (c.status == 0 && !out.contains("масса по модели")) continue;  // a build without 3D models
    EXPECT_TRUE(out.contains(QString::fromUtf8(c.says) + QDir::toNativeSeparators(dir.path()))) << out.toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("d.png")));
}

TEST(CliStartUp, OnlyPicturesLoadQtGui) {
  QTemporaryDir dir;
  int status = -1;
  Cli({"--db", dir.filePath("sverla.db"), "design", "--diameter", "2,5", "--depth", "14"}, &status);
  ASSERT_EQ(status, 0);
  const QString help = QString::fromUtf8(Cli({"help"}));
  std::vector<QStringList> plain = {{"help"},
                                    {"list"},
                                    {"design", "--diameter", "3", "--depth", "20"},
                                    {"show", "--id", "1"},
                                    {"script", "--id", "1"},
                                    {"draw", "--id", "1", "-o", "drill.dxf"},
                                    {"draw", "--all", "-o", "drawings/", "--format", "dxf"}};
  if (help.contains("\n  check")) plain.push_back({"check", "--id", "1"});
  // The solid's files without Qt Gui, its picture with it (where the build
  // makes solids).
  Cli({"--db", dir.filePath("sverla.db"), "model", "--id", "1", "-o", dir.filePath("probe.stl")}, &status);
  const bool models = status == 0;
  if (models) plain.push_back({"model", "--id", "1", "-o", "drill.stl"});
  const auto gui = [](const QSet<QString>& loaded) {
    for (const QString& l : loaded)
      if (l.startsWith("libQt6Gui") || l.startsWith("libfontconfig") || l.startsWith("libxcb") ||
          l.startsWith("virdal-cli-pictures"))
        return l;
    return QString();
  };
  for (const QStringList& args : plain) {
    const QSet<QString> loaded = LoadedLibraries(QStringList{"--db", "sverla.db"} + args, dir.path(), &status);
    // check ends with 1 when it finds a gross violation: that is its answer, not a failure.
    EXPECT_EQ(status == 1 && args.front() == "check" ? 0 : status, 0) << args.join(' ').toStdString();
    ASSERT_TRUE(loaded.contains("libQt6Core.so.6")) << "the loader's report was not read";
    EXPECT_EQ(gui(loaded), QString()) << args.join(' ').toStdString();
  }
  EXPECT_TRUE(QFileInfo(dir.filePath("drill.dxf")).size() > 0);
  std::vector<QStringList> pictures = {{"draw", "--id", "1", "-o", "drill.png"}, {"draw", "--all", "-o", "album.pdf"}};
  if (models) pictures.push_back({"model", "--id", "1", "-o", "model.png", "--dpi", "20"});
  for (const QStringList& args : pictures) {
    const QSet<QString> loaded = LoadedLibraries(QStringList{"--db", "sverla.db"} + args, dir.path(), &status);
    EXPECT_EQ(status, 0) << args.join(' ').toStdString();
    EXPECT_TRUE(loaded.contains("libQt6Gui.so.6")) << args.join(' ').toStdString();
    EXPECT_TRUE(loaded.contains("virdal-cli-pictures.so")) << args.join(' ').toStdString();
  }
  QFile png(dir.filePath("drill.png"));
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  EXPECT_EQ(png.read(8), QByteArray("\x89PNG\r\n\x1a\n"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
