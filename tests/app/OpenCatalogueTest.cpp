// Opening a catalogue of the private PostgreSQL server (password
// authentication, its folder in VIRDAL_TEST_PG_STATE): the password asked
// for the reason the server gives, once, and never shown.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include "app/OpenCatalogue.h"
#include "tests/support/PgServer.h"

namespace virdal {
namespace {

struct Asked {
  QString where;
  CatalogueError::Reason reason;
};

TEST(OpenCatalogue, ThePasswordIsAskedForTheServersReasonOnly) {
  const test::PgServer server = test::PgServer::Shared();
  if (!server.ok()) GTEST_SKIP() << "no private PostgreSQL server (VIRDAL_TEST_PG_STATE)";
  const QString url = server.freshDatabase(), password = server.password();
  QTemporaryDir home;
  qputenv("PGPASSFILE", home.filePath("none").toUtf8());  // no password file

  QUrl withWrong(url);
  withWrong.setPassword("неверный-в-адресе");
  QUrl noDatabase(url);
  noDatabase.setPath("/нет_такой_базы");
  const QString wrong = "неверный-ответ";
  using R = CatalogueError::Reason;
  struct Case {
    const char* name;
    QString where;
    QByteArray pgpassword;             // empty: unset
    std::optional<QString> answer;     // what the user types; nothing: cancels
    std::optional<R> asked;            // the reason asked for; nothing: not asked
    std::optional<R> refused;          // the failure's reason; nothing: opened
    const char* told;                  // in the failure's message
  };
  const Case cases[] = {
      {"none given", url, {}, password, R::PasswordNeeded, {}, ""},
      {"wrong in PGPASSWORD", url, wrong.toUtf8() + "-env", password, R::PasswordRefused, {}, ""},
      {"wrong in the address", withWrong.toString(), {}, password, R::PasswordRefused, {}, ""},
      {"right in PGPASSWORD", url, password.toUtf8(), wrong, {}, {}, ""},
      {"cancelled", url, {}, std::nullopt, R::PasswordNeeded, R::PasswordNeeded, "требует пароль"},
      {"answered wrong", url, {}, wrong, R::PasswordNeeded, R::PasswordRefused,
       "не принял пользователя или пароль"},
      {"no such database", noDatabase.toString(), password.toUtf8(), password, {}, R::Other,
       "нет базы данных"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::PgServer::SetPasswordVariable(k.pgpassword);
    std::vector<Asked> asked;
    const PasswordPrompt prompt = [&](const QString& where, R reason) {
      asked.push_back({where, reason});
      return k.answer;
    };
    try {
      const std::unique_ptr<Catalogue> c = OpenCatalogue(k.where, CatalogueOptions{}, prompt);
      EXPECT_FALSE(k.refused) << "opened";
      // The password given is kept for the run: a new connection uses it.
      c->reconnect();
      EXPECT_NO_THROW(c->drillList());
    } catch (const CatalogueError& e) {
      ASSERT_TRUE(k.refused) << e.what();
      EXPECT_EQ(e.reason(), *k.refused) << e.what();
      EXPECT_NE(std::string(e.what()).find(k.told), std::string::npos) << e.what();
      for (const QString& secret : {password, wrong, withWrong.password()})
        EXPECT_EQ(QString::fromUtf8(e.what()).indexOf(secret), -1) << e.what();
    }
    ASSERT_EQ(asked.size(), k.asked ? 1u : 0u);
    if (k.asked) {
      EXPECT_EQ(asked[0].reason, *k.asked);
      EXPECT_EQ(asked[0].where, url);  // shown without the password of the address
    }
  }
  qunsetenv("PGPASSWORD");
  qunsetenv("PGPASSFILE");
}

}  // namespace
}  // namespace virdal
