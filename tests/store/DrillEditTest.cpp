// The drill table's edits and deletions with two designers on one catalogue:
// a real SQLite file, and a database of the private PostgreSQL server the
// test set-up starts (its folder in VIRDAL_TEST_PG_STATE).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "store/Catalogue.h"
#include "tests/support/PgServer.h"
#include "sizing/SizeCalculation.h"
#include "tests/store/StoreTestSupport.h"

using namespace virdal;
using namespace storetest;
using namespace virdal::test;

namespace {

enum class Backend { Sqlite, Postgres };
void PrintTo(Backend b, std::ostream* os) {
  *os << (b == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

class DrillEdits : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Sqlite) {
      where = dir.filePath("sverla.db");
    } else {
      if (!server.ok()) GTEST_SKIP() << "no private PostgreSQL server (VIRDAL_TEST_PG_STATE)";
      password = server.password();
      where = server.freshDatabase();
    }
    const auto make = OpenCatalogue(where, {password});
    make->appendDrill(CalculateSizes(2.5, 14));  // р5 = 7,5
    key = Raw("SELECT \"ключ\" FROM \"Детали\"").toLongLong();
  }

  bool postgres() const { return GetParam() == Backend::Postgres; }
  std::unique_ptr<Catalogue> Open() const { return OpenCatalogue(where, {password}); }

  // Runs `fn` on a plain connection of its own to the catalogue.
  void OnCatalogue(const std::function<void(QSqlDatabase&)>& fn) const {
    if (postgres())
      server.onDatabase(QUrl(where).path().mid(1), fn);
    else
      WithSqlite(where, fn);
  }
  QVariant Raw(const QString& sql, const QVariantList& binds = {}) const {
    QVariant v;
    OnCatalogue([&](QSqlDatabase& db) { v = Sql(db, sql, binds); });
    return v;
  }
  // The drill's row as the drill table reads it, from Запрос1.
  DrillTableRow Read() const {
    DrillTableRow row;
    OnCatalogue([&](QSqlDatabase& db) {
      QSqlQuery q(db);
      q.prepare("SELECT * FROM \"Запрос1\" WHERE \"ключ\" = ?");
      q.addBindValue(key);
      if (!q.exec() || !q.next()) throw std::runtime_error("no row in Запрос1");
      const QSqlRecord r = q.record();
      row.key = key;
      for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i) != "ключ") row.values.insert(r.fieldName(i), r.value(i));
    });
    return row;
  }
  double P5() const { return Raw("SELECT \"р5\" FROM \"Размеры\"").toDouble(); }

  QTemporaryDir dir;
  PgServer server = PgServer::Shared();
  QString password, where;
  qlonglong key = 0;
};

TEST_P(DrillEdits, EditOfADeletedDrillIsAnErrorAndBringsNothingBack) {
  auto a = Open(), b = Open();
  const DrillTableRow seenByA = Read();
  b->deleteDrill(Read());
  try {
    a->updateDrill(seenByA, {{"р5", 7.25}});
    FAIL() << "the edit of a deleted drill reported success";
  } catch (const DrillDeletedError& e) {
    EXPECT_NE(std::string(e.what()).find("Сверло удалено другим пользователем"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Raw("SELECT count(*) FROM \"Детали\"").toInt(), 0);
  EXPECT_EQ(Raw("SELECT count(*) FROM \"Размеры\"").toInt(), 0);
  // Deleting it again does what was asked: it is gone.
  EXPECT_NO_THROW(a->deleteDrill(seenByA));
}

// Another designer's write between A's reading and A's edit of р5: a change
// of any column of the row refuses the edit; a write that leaves the row as
// it was, or gives р5 the very value A writes, does not.
TEST_P(DrillEdits, EditOfAChangedRowIsRefusedWithTheCurrentValues) {
  struct Case {
    const char* name;
    const char* before;         // set-up before A reads the row
    const char* other;          // the other designer's write
    const char* changedColumn;  // nullptr: A's edit goes through
    const char* shown;          // part of the message
  };
  const std::vector<Case> cases = {
      {"same cell", nullptr, "UPDATE \"Запрос1\" SET \"р5\" = 7.3", "р5",
       "«р5» — было 7,5, теперь 7,3"},
      {"another cell", nullptr, "UPDATE \"Запрос1\" SET \"обозначение_детали\" = 'АБВ.002'",
       "обозначение_детали", "было «000.000-01», теперь «АБВ.002»"},
      {"one unit in the last place", nullptr,
       "UPDATE \"Размеры\" SET \"р14\" = \"р14\" * (1 + 2.3e-16)", "р14",
       "«р14» — было 0,54000000000000004, теперь 0,54000000000000015"},
      {"NULL made an empty text", "UPDATE \"Детали\" SET \"масса_детали\" = NULL",
       "UPDATE \"Детали\" SET \"масса_детали\" = ''", "масса_детали", "было пусто, теперь «»"},
      {"a value made NULL", nullptr, "UPDATE \"Детали\" SET \"код_детали\" = NULL", "код_детали",
       "теперь пусто"},
      {"sizes row gone", nullptr, "DELETE FROM \"Размеры\"", "id",
       "Изменено: строка его размеров удалена."},
      {"written, nothing changed", nullptr, "UPDATE \"Запрос1\" SET \"р5\" = \"р5\"", nullptr, ""},
      {"the same value written", nullptr, "UPDATE \"Запрос1\" SET \"р5\" = 7.25", nullptr, ""},
  };
  auto a = Open();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Raw("DELETE FROM \"Запрос1\"");
    Raw("DELETE FROM \"Размеры\"");
    Open()->appendDrill(CalculateSizes(2.5, 14));
    key = Raw("SELECT \"ключ\" FROM \"Детали\"").toLongLong();
    if (k.before) Raw(k.before);
    const DrillTableRow seenByA = Read();
    Raw(k.other);
    const DrillTableRow afterOther = Read();
    if (!k.changedColumn) {
      EXPECT_EQ(a->updateDrill(seenByA, {{"р5", 7.25}}).values.value("р5").toDouble(), 7.25);
      EXPECT_EQ(P5(), 7.25);
      continue;
    }
    try {
      a->updateDrill(seenByA, {{"р5", 7.25}});
      ADD_FAILURE() << "the edit went through";
    } catch (const DrillChangedError& e) {
      const QString m = QString::fromUtf8(e.what());
      EXPECT_TRUE(m.contains("изменено другим пользователем")) << e.what();
      EXPECT_TRUE(m.contains(k.shown)) << e.what();
      EXPECT_EQ(e.current.key, key);
      for (auto it = afterOther.values.begin(); it != afterOther.values.end(); ++it)
        EXPECT_EQ(e.current.values.value(it.key()).toString(), it.value().toString())
            << it.key().toStdString();
    }
    // Nothing of A's edit was written, the other's write stands.
    const DrillTableRow now = Read();
    for (auto it = afterOther.values.begin(); it != afterOther.values.end(); ++it)
      EXPECT_EQ(now.values.value(it.key()).toString(), it.value().toString())
          << it.key().toStdString();
  }
}

TEST_P(DrillEdits, RefusedEditWritesWhenPostedAgainOnTheCurrentValues) {
  auto a = Open(), b = Open();
  const DrillTableRow seenByA = Read();
  b->updateDrill(Read(), {{"р5", 7.3}, {"масса_детали", "0,130"}});
  DrillTableRow current;
  try {
    a->updateDrill(seenByA, {{"р5", 7.25}});
    FAIL() << "the edit went through";
  } catch (const DrillChangedError& e) {
    current = e.current;
  }
  EXPECT_EQ(P5(), 7.3);
  const DrillTableRow stored = a->updateDrill(current, {{"р5", 7.25}});
  EXPECT_EQ(stored.values.value("р5").toDouble(), 7.25);
  EXPECT_EQ(stored.values.value("масса_детали").toString(), "0,130");
  EXPECT_EQ(P5(), 7.25);
  EXPECT_EQ(Raw("SELECT \"масса_детали\" FROM \"Детали\"").toString(), "0,130");
}

TEST_P(DrillEdits, DeleteOfAChangedRowIsRefused) {
  auto a = Open(), b = Open();
  const DrillTableRow seenByA = Read();
  b->updateDrill(Read(), {{"масса_детали", "0,130"}});
  DrillTableRow current;
  try {
    a->deleteDrill(seenByA);
    FAIL() << "the changed drill was deleted";
  } catch (const DrillChangedError& e) {
    EXPECT_NE(std::string(e.what()).find("сверло не удалено"), std::string::npos) << e.what();
    current = e.current;
  }
  EXPECT_EQ(Raw("SELECT \"масса_детали\" FROM \"Детали\"").toString(), "0,130");
  EXPECT_EQ(Raw("SELECT count(*) FROM \"Размеры\"").toInt(), 1);
  a->deleteDrill(current);
  EXPECT_EQ(Raw("SELECT count(*) FROM \"Детали\"").toInt(), 0);
  EXPECT_EQ(Raw("SELECT count(*) FROM \"Размеры\"").toInt(), 0);
}

// A's edit arrives while another writer's change of the same row is not yet
// committed: A waits for it, then sees it, and is refused.
TEST_P(DrillEdits, EditWaitingForAnotherWriterSeesItsChange) {
  const DrillTableRow seenByA = Read();
  std::atomic<bool> started{false};
  std::string outcome;
  OnCatalogue([&](QSqlDatabase& other) {
    Sql(other, postgres() ? "BEGIN" : "BEGIN IMMEDIATE");
    Sql(other, "UPDATE \"Запрос1\" SET \"р5\" = 7.3");
    std::thread editor([&] {
      try {
        const auto a = OpenCatalogue(where, {password});
        started = true;
        a->updateDrill(seenByA, {{"р5", 7.25}});
        outcome = "written";
      } catch (const DrillChangedError&) {
        outcome = "refused";
      } catch (const std::exception& e) {
        outcome = e.what();
      }
    });
    while (!started) QThread::msleep(5);
    if (postgres()) {
      // Until the editor waits for the other writer's row lock.
      const QDeadlineTimer deadline(20000);
      while (!deadline.hasExpired() &&
             Sql(other,
                 "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                 "datname = current_database()")
                     .toInt() == 0)
        QThread::msleep(10);
    } else {
      QThread::msleep(300);
    }
    Sql(other, "COMMIT");
    editor.join();
  });
  EXPECT_EQ(outcome, "refused");
  EXPECT_EQ(P5(), 7.3);
}

// Another writer holds the row longer than the catalogue waits: the edit
// gives up with a message and writes nothing.
TEST_P(DrillEdits, EditGivesUpOnARowHeldTooLong) {
  const DrillTableRow seenByA = Read();
  CatalogueOptions quick;
  quick.password = password;
  quick.busyTimeoutMs = 300;
  const auto a = OpenCatalogue(where, quick);
  std::string message;
  OnCatalogue([&](QSqlDatabase& other) {
    Sql(other, postgres() ? "BEGIN" : "BEGIN IMMEDIATE");
    Sql(other, "UPDATE \"Детали\" SET \"масса_детали\" = '0,130'");
    try {
      a->updateDrill(seenByA, {{"р5", 7.25}});
      message = "(written)";
    } catch (const CatalogueError& e) {
      message = e.what();
    }
    Sql(other, "ROLLBACK");
  });
  EXPECT_NE(message.find("Повторите позже"), std::string::npos) << message;
  EXPECT_EQ(P5(), 7.5);
}

// A catalogue whose view takes writes and does nothing with them: the edit
// and the deletion are errors, not silent successes.
TEST_P(DrillEdits, ViewThatCarriesNothingIsAnError) {
  if (postgres()) {
    Raw("CREATE OR REPLACE FUNCTION \"Запрос1_изменение\"() RETURNS trigger LANGUAGE plpgsql AS "
        "$f$ BEGIN RETURN NEW; END $f$");
    Raw("CREATE OR REPLACE FUNCTION \"Запрос1_удаление\"() RETURNS trigger LANGUAGE plpgsql AS "
        "$f$ BEGIN RETURN OLD; END $f$");
  } else {
    Raw("DROP TRIGGER \"Запрос1_изменение\"");
    Raw("DROP TRIGGER \"Запрос1_удаление\"");
    Raw("CREATE TRIGGER \"Запрос1_изменение\" INSTEAD OF UPDATE ON \"Запрос1\" BEGIN SELECT 1; "
        "END");
    Raw("CREATE TRIGGER \"Запрос1_удаление\" INSTEAD OF DELETE ON \"Запрос1\" BEGIN SELECT 1; END");
  }
  auto a = Open();
  try {
    a->updateDrill(Read(), {{"р5", 7.25}});
    ADD_FAILURE() << "the edit reported success";
  } catch (const CatalogueError& e) {
    EXPECT_NE(std::string(e.what()).find("не записано"), std::string::npos) << e.what();
  }
  try {
    a->deleteDrill(Read());
    ADD_FAILURE() << "the deletion reported success";
  } catch (const CatalogueError& e) {
    EXPECT_NE(std::string(e.what()).find("не удалено"), std::string::npos) << e.what();
  }
  EXPECT_EQ(P5(), 7.5);
}

INSTANTIATE_TEST_SUITE_P(Catalogues, DrillEdits,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                           return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
