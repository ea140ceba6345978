#pragma once
// A test run on both kinds of catalogue: a new SQLite file, and a new
// database on the private PostgreSQL server (skipped without one).

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "store/Catalogue.h"
#include "tests/support/PgServer.h"

namespace storetest {

enum class Kind { Sqlite, Postgres };

class BothKinds : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::Sqlite) {
      where = dir.filePath("sverla.db");
      return;
    }
    if (!server.ok()) GTEST_SKIP() << "no private PostgreSQL server (VIRDAL_TEST_PG_STATE)";
    where = server.freshDatabase();
    options.password = server.password();
  }
  bool postgres() const { return GetParam() == Kind::Postgres; }
  std::unique_ptr<virdal::Catalogue> open() const { return virdal::OpenCatalogue(where, options); }

  QTemporaryDir dir;
  virdal::test::PgServer server = virdal::test::PgServer::Shared();
  QString where;
  virdal::CatalogueOptions options;
};

inline std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  return info.param == Kind::Sqlite ? "Sqlite" : "Postgres";
}

}  // namespace storetest
