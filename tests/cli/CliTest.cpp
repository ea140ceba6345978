// virdal-cli as a user runs it: list writes one line an entry whatever a
// designation or a name holds (control characters come out escaped, never
// raw), and standard error carries the program's messages only.

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Cli(const QStringList& args, int* status = nullptr, QByteArray* err = nullptr,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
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
            QStringLiteral("virdal-cli " VIRDAL_PROJECT_VERSION "\n"));
  EXPECT_EQ(status, 0);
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
  EXPECT_EQ(QString::fromUtf8(err), "Создан новый каталог сверл «" + list[1] + "»\n");
  env.insert("VIRDAL_DEBUG", "1");
  Cli(list, &status, &err, env);
  EXPECT_TRUE(err.contains("qt.core.plugin")) << err.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
