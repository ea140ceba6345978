// list writes one line an entry whatever a designation or a name holds:
// control characters come out escaped, never raw.

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Cli(const QStringList& args, int* status = nullptr) {
  QProcess p;
  p.start(VIRDAL_CLI, args);
  p.waitForFinished(30000);
  if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
