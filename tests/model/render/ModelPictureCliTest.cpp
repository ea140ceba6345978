// virdal-cli model -o FILE.png: the solid's picture of a stored drill, on a
// real SQLite catalogue, read back as an image.

#include "tests/support/CliRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace virdal {
namespace {

using test::RunCli;

bool IsWhite(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }

TEST(ModelPictureCli, TheDrillOnWhiteAtTheResolutionAsked) {
  QTemporaryDir dir;
  const QString db = dir.filePath("sverla.db");
  // A short drill and a longer one (Ø3 × 16).
  for (const QStringList& hole : {QStringList{"2,5", "14"}, QStringList{"3", "16"}})
    ASSERT_EQ(RunCli({"--db", db, "design", "--diameter", hole[0], "--depth", hole[1]}).status, 0);
  for (const QString& id : {"1", "2"}) {
    const QString png = dir.filePath("drill" + id + ".png");
    const test::CliResult r = RunCli({"--db", db, "model", "--id", id, "-o", png, "--dpi", "50"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("масса по модели=")) << r.out.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // A landscape A4 page at 50 dpi.
    EXPECT_EQ(image.size(), QSize(585, 413));
    EXPECT_NEAR(image.dotsPerMeterX(), 50 / 0.0254, 1);
    // White all round, the drill drawn in the left part (the isometric view)
    // and in the right third (along the axis).
    for (int x = 0; x < image.width(); ++x) EXPECT_TRUE(IsWhite(image.pixel(x, 0)) && IsWhite(image.pixel(x, 412)));
    int left = 0, right = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (!IsWhite(image.pixel(x, y))) ++(x < image.width() - image.width() / 3 ? left : right);
    EXPECT_GT(left, 2000) << id.toStdString();
    EXPECT_GT(right, 2000) << id.toStdString();
  }
  // A wrong resolution, or a resolution for a file that is no picture: the
  // command line is refused and nothing is written.
  for (const QStringList& wrong : {QStringList{"-o", dir.filePath("x.png"), "--dpi", "5"},
                                   QStringList{"-o", dir.filePath("x.png"), "--dpi", "601"},
                                   QStringList{"-o", dir.filePath("x.step"), "--dpi", "100"}}) {
    const test::CliResult r = RunCli(QStringList{"--db", db, "model", "--id", "1"} + wrong);
    EXPECT_NE(r.status, 0) << wrong.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains("--dpi")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(wrong[1]));
  }
}

}  // namespace
}  // namespace virdal
