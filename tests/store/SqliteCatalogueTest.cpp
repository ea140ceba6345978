// The catalogue on a real SQLite file.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cstring>

#include "Catalogue.h"
#include "SizeCalculation.h"
#include "SqliteFile.h"
#include "StoreTestSupport.h"
#include "Thrown.h"

using namespace virdal;
using namespace storetest;
using namespace virdal::test;

namespace {

class SqliteCatalogue : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const QString& name = "sverla.db") const { return dir.filePath(name); }
};

QByteArray Bytes(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

QStringList Entries(const QString& dirPath) {
  return QDir(dirPath).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

TEST_F(SqliteCatalogue, NewFileGetsSchemaAndFirstDrillCountsFromOne) {
  const auto c = OpenCatalogue(path());
  EXPECT_TRUE(c->created());
  EXPECT_TRUE(c->isEmpty());
  EXPECT_TRUE(c->drillList().empty());

  // 5.2 gives р5 = 3 · 5.2 = 15.600000000000001, which must come back bit for bit.
  const Sizes s = CalculateSizes(5.2, 14);
  const DesignedDrill d = c->appendDrill(s);
  EXPECT_EQ(d.rowCount, 1);
  EXPECT_EQ(d.designation, "000.000-01");
  const DesignedDrill d2 = c->appendDrill(s);
  EXPECT_EQ(d2.designation, "000.000-02");
  EXPECT_NE(d2.id, d.id);

  const DrillForDrawing back = c->loadDrillForDrawing(d.id);
  EXPECT_EQ(back.sizes, s);
  EXPECT_EQ(back.texts.обозначение_детали, "000.000-01");
  EXPECT_EQ(back.texts.наименование_детали, "Сверло");
  EXPECT_EQ(back.texts.наименование_и_марка_материала, "Сталь 9ХС");
  EXPECT_EQ(back.texts.код_материала, "1050-74");
  EXPECT_EQ(back.texts.масса_детали, "0,120");
  EXPECT_EQ(c->sizeTexts(d.id)[4], "15,6");

  const auto list = c->drillList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].idText, QString::number(d.id));
  EXPECT_EQ(list[0].text, "000.000-01  Сверло");

  QSqlQuery q(c->database());
  ASSERT_TRUE(q.exec("SELECT \"код_детали\", \"№_чертежа\", id FROM \"Детали\" ORDER BY \"ключ\""));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 1);
  EXPECT_EQ(q.value(1).toInt(), 1);
  EXPECT_EQ(q.value(2).toInt(), d.id);
}

// What opening did to the catalogue goes to the caller, once, ready to show.
TEST_F(SqliteCatalogue, OpeningTellsTheCallerWhatItDid) {
  QStringList told;
  CatalogueOptions options;
  options.notify = [&](const CatalogueNotice& n) {
    told << QString::number(int(n.kind)) + " " + n.text;
  };
  const auto check = [&](const QStringList& expected) {
    EXPECT_EQ(told, expected);
    told.clear();
  };
  {
    const auto c = OpenCatalogue(path(), options);
    c->appendDrill(CalculateSizes(2.5, 14));
    c->reconnect();  // checked again: no newer
    c->drillList();
  }
  check({"0 Создан новый каталог сверл «" + path() + "»"});
  OpenCatalogue(path(), options);
  check({});
  WithSqlite(path(), [](QSqlDatabase& db) { Sql(db, "DROP TRIGGER \"Запрос1_удаление\""); });
  {
    const auto c = OpenCatalogue(path(), options);
    check({"1 Представлению «Запрос1» каталога «" + path() +
           "» добавлены недостающие триггеры: правки и удаления в таблице сверл снова доходят до "
           "таблиц «Детали» и «Размеры»."});
  }
  WithSqlite(path(), [](QSqlDatabase& db) {
    Sql(db, "DELETE FROM \"Запрос1\"");
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Размеры\"").toInt(), 0);
  });
}

TEST_F(SqliteCatalogue, ViewHasTheCatalogueColumnsAndOneRowPerPartsRow) {
  {
    const auto c = OpenCatalogue(path());
    c->appendDrill(CalculateSizes(2.5, 14));
  }
  WithSqlite(path(), [](QSqlDatabase& db) {
    QStringList cols;
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT name, type FROM pragma_table_info('Запрос1')"));
    QStringList types;
    while (q.next()) cols << q.value(0).toString(), types << q.value(1).toString();
    EXPECT_EQ(cols.join(","),
              "ключ,код_детали,наименование_детали,обозначение_детали,масса_детали,код_материала,"
              "наименование_и_марка_материала,№_чертежа,id,р1,р2,р3,р4,р5,р6,р7,р8,р9,р10,р11,р12,"
              "р13,р14");
    EXPECT_EQ(types[0], "INTEGER");
    EXPECT_EQ(types[2], "VARCHAR(50)");
    EXPECT_EQ(types[9], "REAL");
    // An orphan parts row is still one row of the view.
    Sql(db, "INSERT INTO \"Детали\" (\"обозначение_детали\", id) VALUES ('x', 999)");
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Запрос1\"").toInt(), 2);
  });
}

TEST_F(SqliteCatalogue, FailedPartsRowLeavesNothing) {
  const auto c = OpenCatalogue(path());
  c->appendDrill(CalculateSizes(3, 20));
  QSqlDatabase db = c->database();
  Sql(db,
      "CREATE TRIGGER refuse BEFORE INSERT ON \"Детали\" BEGIN SELECT RAISE(ABORT, 'disk says "
      "no'); END");
  EXPECT_THROW(c->appendDrill(CalculateSizes(2.5, 14)), CatalogueError);
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Размеры\"").toInt(), 1);
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Детали\"").toInt(), 1);
  Sql(db, "DROP TRIGGER refuse");
  const DesignedDrill d = c->appendDrill(CalculateSizes(2.5, 14));
  EXPECT_EQ(d.designation, "000.000-02");
}

TEST_F(SqliteCatalogue, RowsWrittenWithTheirOwnIdsThenANewDrill) {
  const auto c = OpenCatalogue(path());
  QSqlDatabase db = c->database();
  Sql(db, "INSERT INTO \"Размеры\" (id, \"р1\") VALUES (500, 1.5)");
  Sql(db, "INSERT INTO \"Детали\" (\"ключ\", id) VALUES (700, 500)");
  EXPECT_FALSE(c->isEmpty());
  c->syncIdentities();
  EXPECT_EQ(c->appendDrill(CalculateSizes(2.5, 14)).id, 501);
}

TEST_F(SqliteCatalogue, ListShowsOrphansEmptyFieldsAndRepeatedDesignations) {
  const auto c = OpenCatalogue(path());
  const DesignedDrill a = c->appendDrill(CalculateSizes(2.5, 14));
  QSqlDatabase db = c->database();
  Sql(db,
      "INSERT INTO \"Детали\" (\"обозначение_детали\", \"наименование_детали\", id) VALUES (NULL, "
      "'Сверло', 777)");
  Sql(db,
      "INSERT INTO \"Детали\" (\"обозначение_детали\", \"наименование_детали\", id) VALUES "
      "('000.000-01', NULL, NULL)");
  const auto list = c->drillList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].text, "000.000-01  Сверло");
  EXPECT_EQ(list[1].idText, "777");
  EXPECT_EQ(list[1].text, "  Сверло");
  EXPECT_EQ(list[2].idText, "");
  EXPECT_EQ(list[2].text, "000.000-01  ");
  for (const QString& t : c->sizeTexts(777)) EXPECT_TRUE(t.isEmpty());
  EXPECT_EQ(c->sizeTexts(a.id)[0], "2,5");

  // A NULL size is an empty text too.
  Sql(db, "UPDATE \"Размеры\" SET \"р3\" = NULL WHERE id = ?", {a.id});
  EXPECT_TRUE(c->sizeTexts(a.id)[2].isEmpty());
  EXPECT_EQ(c->sizeTexts(a.id)[3], "84");
}

TEST_F(SqliteCatalogue, DrawingNeedsBothRowsAndEveryValue) {
  const auto c = OpenCatalogue(path());
  QSqlDatabase db = c->database();
  const int whole = c->appendDrill(CalculateSizes(2.5, 14)).id;
  const int noSize = c->appendDrill(CalculateSizes(2.5, 14)).id;
  const int noText = c->appendDrill(CalculateSizes(2.5, 14)).id;
  const int noParts = c->appendDrill(CalculateSizes(2.5, 14)).id;
  Sql(db, "UPDATE \"Размеры\" SET \"р12\" = NULL WHERE id = ?", {noSize});
  Sql(db, "UPDATE \"Детали\" SET \"масса_детали\" = NULL WHERE id = ?", {noText});
  Sql(db, "DELETE FROM \"Детали\" WHERE id = ?", {noParts});
  Sql(db, "INSERT INTO \"Детали\" (id) VALUES (4242)");
  EXPECT_NO_THROW(c->loadDrillForDrawing(whole));
  struct Case {
    int id;
    const char* fragment;
  } cases[] = {
      {noSize, "р12"}, {noText, "масса_детали"}, {noParts, "«Детали»"}, {4242, "«Размеры»"}};
  for (const Case& k : cases) {
    const std::string m = Thrown<CatalogueError>([&] { c->loadDrillForDrawing(k.id); });
    EXPECT_NE(m.find("id=" + std::to_string(k.id)), std::string::npos) << m;
    EXPECT_NE(m.find(k.fragment), std::string::npos) << m;
  }
  // Many at once: the same drills and the same messages, in the order asked.
  const std::vector<DrillRead> many = c->loadDrillsForDrawing({noSize, whole, noText, noParts, 4242, whole});
  ASSERT_EQ(many.size(), 6u);
  EXPECT_EQ(many[0].error, Thrown<CatalogueError>([&] { c->loadDrillForDrawing(noSize); }));
  EXPECT_EQ(many[2].error, Thrown<CatalogueError>([&] { c->loadDrillForDrawing(noText); }));
  EXPECT_EQ(many[3].error, Thrown<CatalogueError>([&] { c->loadDrillForDrawing(noParts); }));
  EXPECT_EQ(many[4].error, Thrown<CatalogueError>([&] { c->loadDrillForDrawing(4242); }));
  for (const int i : {1, 5}) {
    EXPECT_TRUE(many[i].error.empty()) << many[i].error;
    EXPECT_EQ(many[i].drill.sizes, CalculateSizes(2.5, 14));
    EXPECT_EQ(many[i].drill.texts.обозначение_детали, "000.000-01");
  }
  // Control characters are left for the drawing to refuse.
  Sql(db, "UPDATE \"Детали\" SET \"наименование_детали\" = ? WHERE id = ?",
      {QString("a\rb"), whole});
  EXPECT_EQ(c->loadDrillForDrawing(whole).texts.наименование_детали, "a\rb");
}

TEST_F(SqliteCatalogue, ViewTriggersEditTheirOwnTableAndDeleteWholeDrills) {
  const auto c = OpenCatalogue(path());
  const int a = c->appendDrill(CalculateSizes(2.5, 14)).id;
  const int b = c->appendDrill(CalculateSizes(10, 50)).id;
  QSqlDatabase db = c->database();
  Sql(db, "UPDATE \"Запрос1\" SET \"масса_детали\" = '0,5', \"р2\" = 30.5 WHERE id = ?", {a});
  EXPECT_EQ(Sql(db, "SELECT \"масса_детали\" FROM \"Детали\" WHERE id = ?", {a}).toString(), "0,5");
  EXPECT_EQ(Sql(db, "SELECT \"р2\" FROM \"Размеры\" WHERE id = ?", {a}).toDouble(), 30.5);
  EXPECT_EQ(Sql(db, "SELECT \"р2\" FROM \"Размеры\" WHERE id = ?", {b}).toDouble(), 100);

  // What the database refuses, with the row left as it was.
  const char* refused[] = {
      "UPDATE \"Запрос1\" SET \"ключ\" = 99 WHERE id = ?",
      "UPDATE \"Запрос1\" SET id = 99 WHERE id = ?",
      "UPDATE \"Запрос1\" SET \"масса_детали\" = "
      "'123456789012345678901234567890123456789012345678901' WHERE id = ?",
      "UPDATE \"Запрос1\" SET \"р3\" = 'много' WHERE id = ?",
      "UPDATE \"Запрос1\" SET \"№_чертежа\" = 'десять' WHERE id = ?",
  };
  for (const char* sql : refused) {
    QSqlQuery q(db);
    q.prepare(sql);
    q.addBindValue(a);
    EXPECT_FALSE(q.exec()) << sql;
  }
  EXPECT_EQ(Sql(db, "SELECT \"масса_детали\" FROM \"Детали\" WHERE id = ?", {a}).toString(), "0,5");

  Sql(db, "DELETE FROM \"Запрос1\" WHERE id = ?", {a});
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Размеры\" WHERE id = ?", {a}).toInt(), 0);
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Детали\" WHERE id = ?", {a}).toInt(), 0);
  EXPECT_EQ(Sql(db, "SELECT count(*) FROM \"Запрос1\"").toInt(), 1);

  // Ids are never given twice: after deleting the newest drill the next one
  // gets a new id, while its designation may repeat (rows are counted).
  Sql(db, "DELETE FROM \"Запрос1\" WHERE id = ?", {b});
  const DesignedDrill n = c->appendDrill(CalculateSizes(3, 20));
  EXPECT_GT(n.id, b);
  EXPECT_EQ(n.designation, "000.000-01");
}

TEST_F(SqliteCatalogue, FilesThatAreNotCataloguesAreRefusedUntouched) {
  // A real catalogue with a few drills, to be damaged in different ways.
  const QString good = path("good.db");
  {
    const auto c = OpenCatalogue(good);
    for (int i = 0; i < 50; ++i) c->appendDrill(CalculateSizes(2.5, 14));
  }
  // Everything is in the file itself: the log kept beside it is empty.
  ASSERT_EQ(QFileInfo(good + "-wal").size(), 0);
  const QByteArray goodBytes = Bytes(good);

  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"text",
       [](const QString& p) {
         QFile f(p);
         f.open(QIODevice::WriteOnly);
         f.write("обозначение;размеры\n1;2\n");
       },
       "не база данных SQLite"},
      {"short",
       [&](const QString& p) {
         QFile f(p);
         f.open(QIODevice::WriteOnly);
         f.write(goodBytes.left(60));
       },
       "обрезан"},
      {"truncated",
       [&](const QString& p) {
         QFile f(p);
         f.open(QIODevice::WriteOnly);
         f.write(goodBytes.left(goodBytes.size() / 2));
       },
       "обрезан"},
      {"other tables",
       [](const QString& p) {
         WithSqlite(p, [](QSqlDatabase& db) { Sql(db, "CREATE TABLE notes (t TEXT)"); });
       },
       "нет таблицы «Размеры»"},
      {"no view",
       [&](const QString& p) {
         QFile::copy(good, p);
         WithSqlite(p, [](QSqlDatabase& db) { Sql(db, "DROP VIEW \"Запрос1\""); });
       },
       "нет представления «Запрос1»"},
      {"no column",
       [&](const QString& p) {
         QFile::copy(good, p);
         WithSqlite(p, [](QSqlDatabase& db) {
           Sql(db, "DROP VIEW \"Запрос1\"");
           Sql(db, "ALTER TABLE \"Размеры\" DROP COLUMN \"р7\"");
           Sql(db, "CREATE VIEW \"Запрос1\" AS SELECT * FROM \"Детали\"");
         });
       },
       "нет столбца «р7» в таблице «Размеры»"},
      {"text sizes",
       [](const QString& p) {
         WithSqlite(p, [](QSqlDatabase& db) {
           QString cols;
           for (int i = 1; i <= 14; ++i) cols += QString(", \"р%1\" TEXT").arg(i);
           Sql(db, "CREATE TABLE \"Размеры\" (id INTEGER PRIMARY KEY" + cols + ")");
         });
       },
       "столбец «р1» в таблице «Размеры» имеет тип «TEXT»"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QString p = path(QString("case %1.db").arg(k.name));
    k.make(p);
    QFile::remove(p + "-wal");
    QFile::remove(p + "-shm");
    const QByteArray before = Bytes(p);
    const QStringList files = Entries(dir.path());
    const std::string m = Thrown<CatalogueError>([&] { const auto c = OpenCatalogue(p); });
    EXPECT_NE(m.find(k.fragment), std::string::npos) << m;
    EXPECT_EQ(Bytes(p), before);
    EXPECT_EQ(Entries(dir.path()), files);
    // The command line says the same on one line and fails.
    const CliResult r = RunCli({"--db", p, "list"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_EQ(Bytes(p), before);
  }
}

TEST_F(SqliteCatalogue, EmptyFileAndPathsWithCyrillicAndBlanks) {
  const QString sub = dir.filePath("Каталоги конструктора");
  QDir().mkpath(sub);
  const QString p = sub + "/сверла цеха №2.db";
  {
    QFile f(p);
    f.open(QIODevice::WriteOnly);  // an empty file holds nothing to lose
  }
  {
    const auto c = OpenCatalogue(p);
    EXPECT_TRUE(c->created());
    c->appendDrill(CalculateSizes(2.5, 14));
  }
  const auto again = OpenCatalogue(p);
  EXPECT_FALSE(again->created());
  EXPECT_EQ(again->drillList().size(), 1u);

  const std::string m = Thrown<CatalogueError>([&] { const auto c = OpenCatalogue(dir.filePath("нет такой папки/sverla.db")); });
  EXPECT_NE(m.find("Не удаётся открыть или создать"), std::string::npos) << m;
}

TEST_F(SqliteCatalogue, AnotherWriterPastTheTimeoutGetsAClearMessage) {
  {
    const auto c = OpenCatalogue(path());
    c->appendDrill(CalculateSizes(2.5, 14));
  }
  CatalogueOptions quick;
  quick.busyTimeoutMs = 300;
  const auto c = OpenCatalogue(path(), quick);
  const QByteArray before = Bytes(path());
  WithSqlite(path(), [&](QSqlDatabase& db) {
    Sql(db, "BEGIN IMMEDIATE");
    Sql(db, "INSERT INTO \"Размеры\" (\"р1\") VALUES (1.0)");
    const std::string m = Thrown<CatalogueError>([&] { c->appendDrill(CalculateSizes(3, 20)); });
    EXPECT_NE(m.find("занят другим пользователем"), std::string::npos) << m;
    EXPECT_EQ(m.find("locked"), std::string::npos) << m;
    // Readers are not held up by the writer.
    EXPECT_EQ(c->drillList().size(), 1u);
    EXPECT_EQ(Bytes(path()), before);
    Sql(db, "ROLLBACK");
  });
  EXPECT_EQ(c->appendDrill(CalculateSizes(3, 20)).designation, "000.000-02");
}

TEST_F(SqliteCatalogue, ReadOnlyFileListsButRefusesDesigns) {
  {
    const auto c = OpenCatalogue(path());
    c->appendDrill(CalculateSizes(2.5, 14));
  }
  const QByteArray before = Bytes(path());
  QFile::setPermissions(path(),
                        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                        QFileDevice::ReadOther | QFileDevice::ExeOther);
  // Root ignores file permissions: the check runs as an unprivileged user.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    try {
      const auto c = OpenCatalogue(path());
      if (c->drillList().size() != 1) _exit(11);
      try {
        c->appendDrill(CalculateSizes(3, 20));
        _exit(12);
      } catch (const CatalogueError& e) {
        if (!std::strstr(e.what(), "только для чтения")) {
          std::fprintf(stderr, "%s\n", e.what());
          _exit(13);
        }
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      _exit(14);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  QFile::setPermissions(dir.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(Bytes(path()), before);
}

TEST_F(SqliteCatalogue, CommandLineContract) {
  // Default file in the current folder; "," or "." in the inputs.
  const CliResult first = RunCli({"design", "--diameter", "2,5", "--depth", "14"}, dir.path());
  ASSERT_EQ(first.status, 0) << first.err.toStdString();
  EXPECT_EQ(first.out,
            "id=1\ndesignation=000.000-01\nр1=2,5\nр2=28\nр3=14,74\nр4=84\nр5=7,5\nр6=1,29\n"
            "р7=1,29\nр8=1,29\nр9=4\nр10=90\nр11=20\nр12=60\nр13=0,54\nр14=0,54\n");
  EXPECT_TRUE(first.err.contains("Создан")) << first.err.toStdString();
  const CliResult second =
      RunCli({"--db", path(), "design", "--diameter", "5.2", "--depth", "14.5"});
  ASSERT_EQ(second.status, 0) << second.err.toStdString();
  EXPECT_TRUE(second.out.startsWith("id=2\ndesignation=000.000-02\nр1=5,2\nр2=29\n"));
  EXPECT_TRUE(second.out.contains("\nр5=15,6\n"));

  const CliResult list = RunCli({"list"}, dir.path());
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "1\t000.000-01  Сверло\n2\t000.000-02  Сверло\n");

  // A drill that is not there is an error, as for draw.
  const CliResult gone = RunCli({"--db", path(), "show", "--id", "99"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_TRUE(gone.out.isEmpty());
  EXPECT_TRUE(gone.err.contains("id=99")) << gone.err.toStdString();

  // --db after the command is the catalogue too; no sverla.db appears.
  QDir(dir.path()).mkdir("sub");
  const CliResult after = RunCli({"list", "--db", path()}, dir.path() + "/sub");
  EXPECT_EQ(after.out, list.out);
  EXPECT_FALSE(QFile::exists(dir.path() + "/sub/sverla.db"));

  // Sizes that no drill can have, and wrong command lines: one line on stderr
  // (a usage line after a wrong command line), non-zero status, nothing stored.
  struct Bad {
    QStringList args;
    const char* told;
  };
  for (const Bad& bad : {
           Bad{{"design", "--diameter", "2;5", "--depth", "14"}, "Ошибка ввода данных!"},
           Bad{{"design", "--diameter", "-2", "--depth", "14"}, "Параметр не может быть нулевым!"},
           Bad{{"design", "--diameter", "0", "--depth", "0"}, "Нуль недопустим!"},
           Bad{{"design", "--diameter", "2,5", "--depth", "-0"}, "Нуль недопустим!"},
           Bad{{"design", "--diameter", "1e999", "--depth", "14"}, "Ошибка ввода данных!"},
           Bad{{"design", "--diameter", "nan", "--depth", "14"}, "Ошибка ввода данных!"},
           Bad{{"design", "--diameter", "inf", "--depth", "14"}, "Ошибка ввода данных!"},
           Bad{{"design", "--depth", "14"}, "--diameter"},
           Bad{{"show", "--id", "x"}, "x"},
           Bad{{"show", "--id", "1", "--bogus"}, "--bogus"},
           Bad{{"list", "extra"}, "extra"},
           Bad{{"show", "--id"}, "--id"},
       }) {
    const CliResult r = RunCli(QStringList{"--db", path()} + bad.args);
    EXPECT_NE(r.status, 0) << bad.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(bad.told))) << r.err.toStdString();
    EXPECT_LE(r.err.count('\n'), 2) << r.err.toStdString();
  }
  // The window's grammar: a sign and a decimal comma; "." as well here.
  const CliResult plus = RunCli({"--db", path(), "design", "--diameter", "+2,5", "--depth", " 1,4E1 "});
  EXPECT_EQ(plus.status, 0) << plus.err.toStdString();
  EXPECT_TRUE(plus.out.startsWith("id=3\ndesignation=000.000-03\nр1=2,5\nр2=28\n"));
  const auto c = OpenCatalogue(path());
  EXPECT_EQ(c->drillList().size(), 3u);
}

TEST_F(SqliteCatalogue, DesignFromATableCommandLine) {
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  write("holes.csv", "\xEF\xBB\xBF\xD0\x94\xD0\xB8\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD1\x80;depth\r\n"
                     "2,5;14\r\n-2;14\r\n\r\n10.0;50\r\n");
  const CliResult single = RunCli({"--db", path("single.db"), "design", "--diameter", "-2", "--depth", "14"});
  // Its last line (the first is the note of the new catalogue).
  const QString refused = "строка 3: " + single.err.trimmed().split('\n').last().remove("virdal-cli: ") + "\n";
  ASSERT_TRUE(refused.contains("Параметр не может быть нулевым!")) << refused.toStdString();
  QFile::remove(path("single.db"));

  // The dry run checks every line and makes no catalogue.
  const CliResult dry = RunCli({"design", "--from", "holes.csv", "--dry-run"}, dir.path());
  EXPECT_EQ(dry.status, 1);
  EXPECT_TRUE(dry.out.isEmpty()) << dry.out.toStdString();
  EXPECT_EQ(dry.err, refused + "Проверено строк: 3; можно спроектировать: 2; отказано: 1. Каталог не изменён.\n");
  EXPECT_EQ(Entries(dir.path()), QStringList{"holes.csv"});

  // Each good row designed (its line, id, designation), the bad one named;
  // without a terminal there is no progress bar, only the summary.
  const CliResult run = RunCli({"design", "--from", "holes.csv"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "2\t1\t000.000-01\n5\t2\t000.000-02\n");
  EXPECT_TRUE(run.err.endsWith(refused + "Спроектировано сверл: 2; отказано строк: 1\n")) << run.err.toStdString();
  EXPECT_FALSE(run.err.contains('\r'));
  // A hole outside the drawings' range is designed, with its warning.
  write("good.csv", "4;20\n60;100\n");
  const CliResult good = RunCli({"--db", path(), "design", "--from", dir.filePath("good.csv")});
  EXPECT_EQ(good.status, 0) << good.err.toStdString();
  EXPECT_EQ(good.out, "1\t3\t000.000-03\n2\t4\t000.000-04\n");
  EXPECT_EQ(good.err, QString::fromUtf8("строка 2: Отверстие Ø60 × 100 мм вне диапазона, для которого делаются "
                                        "чертежи (Ø0,1–50 мм, глубина 1–15 диаметров): чертёж может выйти "
                                        "неверным.\nСпроектировано сверл: 2; отказано строк: 0\n"));

  // Requests that cannot run store nothing and make no catalogue.
  write("header.csv", "диаметр;глубина\n");
  for (const QStringList& bad : {QStringList{"design", "--from", "missing.csv"},
                                 QStringList{"design", "--from", "holes.csv", "--diameter", "2"},
                                 QStringList{"design", "--dry-run"},
                                 QStringList{"design", "--from", "header.csv"}}) {
    const CliResult r = RunCli(QStringList{"--db", "other.db"} + bad, dir.path());
    EXPECT_EQ(r.status, 1) << bad.join(' ').toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("other.db"))) << bad.join(' ').toStdString();
  }
  EXPECT_EQ(OpenCatalogue(path())->drillList().size(), 4u);
}

namespace {

// The journal mode the file's header says: 1 a rollback journal, 2 WAL.
int HeaderJournal(const QString& path) {
  const QByteArray h = Bytes(path).left(20);
  return h.size() == 20 && h[18] == h[19] ? h[18] : -1;
}

// The file system of every catalogue's folder pretended remote while it lives.
struct PretendNetwork {
  explicit PretendNetwork(const char* kind) { qputenv("VIRDAL_TEST_NETWORK_FS", kind); }
  ~PretendNetwork() { qunsetenv("VIRDAL_TEST_NETWORK_FS"); }
};

QString LockingMode(Catalogue& c) {
  QSqlQuery q(c.database());
  return q.exec("PRAGMA locking_mode") && q.next() ? q.value(0).toString() : QString();
}

}  // namespace

// The real detection: a tmpfs and the test's own folder are local.
TEST_F(SqliteCatalogue, LocalFileSystemsAreNotNetworkShares) {
  EXPECT_EQ(sqlitefile::NetworkFileSystem(path()), std::nullopt);
  if (QFileInfo("/dev/shm").isDir()) {
    EXPECT_EQ(sqlitefile::NetworkFileSystem("/dev/shm/sverla.db"), std::nullopt);
  }
  PretendNetwork nfs("nfs");
  EXPECT_EQ(sqlitefile::NetworkFileSystem("/dev/shm/sverla.db"), QString("nfs"));
}

// On a network file system: the warning at every open (naming the folder),
// the exclusive locking mode with a rollback journal by default, so that no
// WAL's shared memory is used; SqliteLocking = normal keeps WAL and says so.
// The same file, opened where it is local, goes back to WAL.
TEST_F(SqliteCatalogue, NetworkShareIsWarnedAndLockedExclusively) {
  QStringList told;
  CatalogueOptions options;
  options.notify = [&](const CatalogueNotice& n) {
    if (n.kind == CatalogueNotice::Kind::NetworkShare) told << n.text;
  };
  {
    const auto local = OpenCatalogue(path(), options);
    local->appendDrill(CalculateSizes(2.5, 14));
  }
  EXPECT_EQ(HeaderJournal(path()), 2);
  EXPECT_TRUE(told.isEmpty());
  {
    PretendNetwork cifs("cifs");
    for (int open = 0; open < 2; ++open) {
      const auto c = OpenCatalogue(path(), options);
      EXPECT_EQ(c->appendDrill(CalculateSizes(3, 20)).designation, open == 0 ? "000.000-02" : "000.000-03");
      c->reconnect();  // checked again within the same open: told once
      c->drillList();
      ASSERT_EQ(told.size(), open + 1);
      EXPECT_EQ(LockingMode(*c), "exclusive");
    }
    const QString& warning = told.front();
    EXPECT_TRUE(warning.contains("в сетевой папке «" + dir.path() + "» (файловая система cifs)")) << warning.toStdString();
    EXPECT_TRUE(warning.contains("одновременно пишут два компьютера, каталог будет испорчен"));
    EXPECT_TRUE(warning.contains("PostgreSQL") && warning.contains("монопольном режиме"));
    EXPECT_EQ(HeaderJournal(path()), 1);
    EXPECT_FALSE(QFileInfo::exists(path() + "-wal"));

    told.clear();
    CatalogueOptions normal = options;
    normal.sqliteLocking = CatalogueOptions::SqliteLocking::Normal;
    const auto c = OpenCatalogue(path(), normal);
    EXPECT_EQ(c->drillList().size(), 3u);
    EXPECT_EQ(LockingMode(*c), "normal");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("SqliteLocking = normal")) << told[0].toStdString();
  }
  EXPECT_EQ(HeaderJournal(path()), 2);

  // Asked for on a local disk: exclusive, and nothing to warn about.
  told.clear();
  CatalogueOptions exclusive = options;
  exclusive.sqliteLocking = CatalogueOptions::SqliteLocking::Exclusive;
  const auto c = OpenCatalogue(path(), exclusive);
  EXPECT_EQ(c->drillList().size(), 3u);
  EXPECT_EQ(LockingMode(*c), "exclusive");
  EXPECT_TRUE(told.isEmpty());
  EXPECT_EQ(HeaderJournal(path()), 1);

  EXPECT_EQ(ParseSqliteLocking(" Exclusive "), CatalogueOptions::SqliteLocking::Exclusive);
  EXPECT_EQ(ParseSqliteLocking("normal"), CatalogueOptions::SqliteLocking::Normal);
  EXPECT_EQ(ParseSqliteLocking(""), CatalogueOptions::SqliteLocking::Auto);
  EXPECT_EQ(ParseSqliteLocking("wal"), CatalogueOptions::SqliteLocking::Auto);
}

// virdal-cli prints the warning on stderr and reads SqliteLocking from the
// program's settings.
TEST_F(SqliteCatalogue, CommandLineWarnsOfANetworkShare) {
  PretendNetwork smb("smb3");
  const CliResult design = RunCli({"--db", path(), "design", "--diameter", "2,5", "--depth", "14"});
  ASSERT_EQ(design.status, 0) << design.err.toStdString();
  EXPECT_TRUE(design.err.contains("в сетевой папке «" + dir.path() + "»")) << design.err.toStdString();
  EXPECT_EQ(HeaderJournal(path()), 1);
  const QByteArray home = qgetenv("XDG_CONFIG_HOME");
  QDir(dir.path()).mkpath("config/Virdal");
  QFile conf(dir.filePath("config/Virdal/Virdal.conf"));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write("[General]\nSqliteLocking=normal\n");
  conf.close();
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
  const CliResult list = RunCli({"--db", path(), "list"});
  const CliResult again = RunCli({"--db", path(), "design", "--diameter", "3", "--depth", "20"});
  if (home.isNull()) qunsetenv("XDG_CONFIG_HOME"); else qputenv("XDG_CONFIG_HOME", home);
  EXPECT_EQ(list.status, 0);
  EXPECT_TRUE(list.err.contains("SqliteLocking = normal")) << list.err.toStdString();
  ASSERT_EQ(again.status, 0) << again.err.toStdString();
  EXPECT_EQ(HeaderJournal(path()), 2);
}

// The smallest and largest holes: refused by design and by a table's lines
// alike, with the window's words; the limits themselves are designed.
TEST_F(SqliteCatalogue, CommandLineRefusesHolesWhoseSizesCannotBeWritten) {
  for (const QStringList& hole : {QStringList{"1e300", "1e300"}, QStringList{"1e-320", "14"},
                                  QStringList{"0.0001", "0.0001"}}) {
    const CliResult r = RunCli({"--db", path(), "design", "--diameter", hole[0], "--depth", hole[1]});
    EXPECT_EQ(r.status, 1) << hole.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains("Слишком")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
  QFile csv(dir.filePath("holes.csv"));
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
  csv.write("2,5;0,0001\n2,5;1e300\n0,0017;0,0575\n");
  csv.close();
  const CliResult batch = RunCli({"--db", path(), "design", "--from", csv.fileName()});
  EXPECT_EQ(batch.status, 1);
  EXPECT_TRUE(batch.err.contains("строка 1: глубина отверстия «0,0001»: Слишком малый размер"))
      << batch.err.toStdString();
  EXPECT_TRUE(batch.err.contains("строка 2: глубина отверстия «1e300»: Слишком большой размер"))
      << batch.err.toStdString();
  const auto c = OpenCatalogue(path());
  ASSERT_EQ(c->drillList().size(), 1u);
  const std::array<QString, 14> sizes = c->sizeTexts(c->drillList()[0].idText.toInt());
  EXPECT_EQ(sizes[1], "0,12");   // р2
  EXPECT_EQ(sizes[4], "0,01");   // р5
  EXPECT_EQ(sizes[5], "0,01");   // р6
}

// The exclusive mode: a connection keeps the locks it took until its job
// closes it. While one program's job has read the file, another may read
// too, but its design waits and, past the timeout, gets the busy message;
// once the first lets go, the design goes ahead.
TEST_F(SqliteCatalogue, ExclusiveModeHoldsTheFileForOneWriterAtATime) {
  CatalogueOptions exclusive;
  exclusive.sqliteLocking = CatalogueOptions::SqliteLocking::Exclusive;
  exclusive.busyTimeoutMs = 300;
  {
    const auto first = OpenCatalogue(path(), exclusive);
    first->appendDrill(CalculateSizes(2.5, 14));
  }
  const auto other = OpenCatalogue(path(), exclusive);
  {
    const auto holder = OpenCatalogue(path(), exclusive);
    QSqlQuery q(holder->database());  // a connection kept open, as during a job
    ASSERT_TRUE(q.exec("SELECT count(*) FROM \"Размеры\"") && q.next());
    q.finish();
    EXPECT_EQ(other->drillList().size(), 1u);
    const std::string m = Thrown<CatalogueError>([&] { other->appendDrill(CalculateSizes(3, 20)); });
    EXPECT_NE(m.find("занят другим пользователем"), std::string::npos) << m;
  }
  EXPECT_EQ(other->appendDrill(CalculateSizes(3, 20)).designation, "000.000-02");
  EXPECT_EQ(other->drillList().size(), 2u);
}
