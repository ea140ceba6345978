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
