// virdal-cli model and show's mass line, on a real SQLite catalogue.

#include "tests/support/CliRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace virdal {
namespace {

using test::CliResult;
using test::RunCli;

// A catalogue of a drill the model makes (id 1, Ø2,5 × 14) and one it
// refuses (id 2, Ø0,1 × 1: the blade is thicker than the neck).
class ModelCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const QStringList& hole : {QStringList{"2,5", "14"}, QStringList{"0,1", "1"}})
      ASSERT_EQ(Cli({"design", "--diameter", hole[0], "--depth", hole[1]}).status, 0);
  }
  CliResult Cli(const QStringList& args) { return RunCli(QStringList{"--db", db()} + args, dir_.path()); }
  QString db() const { return dir_.filePath("sverla.db"); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  void Sql(const QString& statement) {
    {
      QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "edit");
      c.setDatabaseName(db());
      ASSERT_TRUE(c.open());
      QSqlQuery q(c);
      ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
    }
    QSqlDatabase::removeDatabase("edit");
  }

 private:
  QTemporaryDir dir_;
};

TEST_F(ModelCli, WritesStepAndStlAndPrintsTheMassThatShowPrints) {
  const CliResult step = Cli({"model", "--id", "1", "-o", path("drill.step")});
  ASSERT_EQ(step.status, 0) << step.err.toStdString();
  EXPECT_EQ(step.out, "масса по модели=0,021 кг (Сталь 9ХС: 7,83 г/см³)\n");
  QFile f(path("drill.step"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("ISO-10303-21;"));
  // «000.000-01 Сверло», encoded as the format wants.
  EXPECT_TRUE(bytes.contains("PRODUCT('000.000-01 \\X2\\0421043204350440043B043E\\X0\\'")) << bytes.left(2000).data();

  const CliResult fine = Cli({"model", "--id", "1", "-o", path("fine.stl"), "--stl-deflection", "0,002"});
  const CliResult coarse = Cli({"model", "--id", "1", "-o", path("coarse.stl")});
  ASSERT_EQ(fine.status, 0) << fine.err.toStdString();
  ASSERT_EQ(coarse.status, 0) << coarse.err.toStdString();
  EXPECT_GT(QFileInfo(path("fine.stl")).size(), QFileInfo(path("coarse.stl")).size());

  // show: the sizes as before, then the same mass.
  const CliResult show = Cli({"show", "--id", "1"});
  ASSERT_EQ(show.status, 0);
  EXPECT_EQ(show.out,
            "р1=2,5\nр2=28\nр3=14,74\nр4=84\nр5=7,5\nр6=1,29\nр7=1,29\nр8=1,29\nр9=4\nр10=90\nр11=20\nр12=60\n"
            "р13=0,54\nр14=0,54\n" +
                step.out);
}

TEST_F(ModelCli, ARefusedDrillIsNamedWithItsReason) {
  const CliResult r = Cli({"model", "--id", "2", "-o", path("thin.step")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("Модель не построена: по этим размерам сверла не существует: перо у шейки"))
      << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(path("thin.step")));
  const CliResult show = Cli({"show", "--id", "2"});
  EXPECT_EQ(show.status, 0);
  EXPECT_TRUE(show.out.endsWith("\nмасса по модели=нет: Модель не построена: по этим размерам сверла не "
                                "существует: перо у шейки толщиной 0,16 (р7 + 2·р3·tg(р9/2)) не тоньше шейки "
                                "Ø0,12 (р5 − 2·р6): ступени для скругления R р8 = 0,09 нет\n"))
      << show.out.toStdString();
}

TEST_F(ModelCli, AnUnknownMaterialWeighsAsSteelWithANote) {
  Sql("UPDATE \"Детали\" SET \"наименование_и_марка_материала\" = 'Сталь 45' WHERE id = 1");
  const CliResult r = Cli({"model", "--id", "1", "-o", path("drill.stl")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "масса по модели=0,022 кг (плотность материала «Сталь 45» неизвестна, принята 7,85 г/см³)\n");
}

TEST_F(ModelCli, ManyDrillsGoIntoAFolderNamedAsDrawIsAndAFailureIsReported) {
  const CliResult r = Cli({"model", "--all", "-o", path("models/"), "--format", "stl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "1\t" + QDir::toNativeSeparators(path("models/000.000-01.stl")) + "\n");
  EXPECT_TRUE(r.err.contains("id=2 «000.000-02»: Модель не построена")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("Моделей в папке «" + QDir::toNativeSeparators(path("models/")) + "»: 1 (потоков: "))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("; не удалось: 1")) << r.err.toStdString();
  EXPECT_GT(QFileInfo(path("models/000.000-01.stl")).size(), 84);

  // STEP is the folder's default format; --ids as draw takes them.
  const CliResult ids = Cli({"model", "--ids", "1", "-o", path("step/")});
  EXPECT_EQ(ids.status, 0) << ids.err.toStdString();
  EXPECT_TRUE(QFileInfo::exists(path("step/000.000-01.step")));
}

TEST_F(ModelCli, WrongRequestsAreRefusedBeforeAnyFileIsWritten) {
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"model", "--id", "1", "-o", "drill.obj"}, "формат «obj» не поддерживается"},
      {{"model", "--id", "1"}, "не задан файл модели"},
      {{"model", "--id", "1", "-o", "drill.step", "--stl-deflection", "0,1"}, "--stl-deflection — только для файла .stl"},
      {{"model", "--id", "1", "-o", "drill.stl", "--stl-deflection", "0"}, "нужно число миллиметров больше нуля"},
      {{"model", "--id", "1", "-o", "drill.stl", "--stl-deflection", "много"}, "нужно число миллиметров"},
      {{"model", "--all", "--ids", "1", "-o", "m/"}, "задайте что-то одно"},
      {{"model", "--all", "-o", "models.step"}, "нужна папка"},
      {{"model", "--ids", "1-", "-o", "m/"}, "--ids"},
      {{"model", "--id", "7", "-o", "drill.step"}, "7"},
  };
  for (const auto& c : cases) {
    const CliResult r = Cli(c.args);
    EXPECT_NE(r.status, 0) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.args.join(' ').toStdString() << ": "
                                                              << r.err.toStdString();
  }
  QStringList left = QDir(path("")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  left.removeIf([](const QString& name) { return name.startsWith("sverla.db"); });  // the catalogue and its log
  EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

}  // namespace
}  // namespace virdal
