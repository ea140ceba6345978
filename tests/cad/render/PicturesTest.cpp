// The design window's picture as committed: by every size label's place there
// is a dimension (ink within a short reach of the label).

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

TEST(Pictures, EverySizeLabelHasItsDimensionNearby) {
  const QImage img(QStringLiteral(VIRDAL_ASSETS_DIR "/drill_views.png"));
  ASSERT_FALSE(img.isNull());
  // The window stretches the picture over 774 × 517 and puts the labels of
  // р1 … р14 here (upper left corners, in the picture's area).
  const QPoint labels[] = {{299, 284}, {196, 134}, {172, 52}, {332, 22}, {580, 102}, {502, 52}, {79, 102},
                           {179, 77},  {252, 76},  {445, 238}, {124, 367}, {325, 430}, {47, 430}, {490, 462}};
  const double kx = img.width() / 774.0, ky = img.height() / 517.0;
  for (int n = 0; n < 14; ++n) {
    const QPoint c(static_cast<int>((labels[n].x() + 14) * kx), static_cast<int>((labels[n].y() + 7) * ky));
    const int reach = static_cast<int>(40 * kx);
    int ink = 0;
    for (int y = std::max(0, c.y() - reach); y < std::min(img.height(), c.y() + reach); ++y)
      for (int x = std::max(0, c.x() - reach); x < std::min(img.width(), c.x() + reach); ++x)
        if (qGray(img.pixel(x, y)) < 200) ++ink;
    EXPECT_GT(ink, 40) << "nothing drawn by the label of р" << n + 1;
  }
  // And the picture is a drawing, not a blank: most of it is paper.
  int white = 0;
  for (int y = 0; y < img.height(); y += 4)
    for (int x = 0; x < img.width(); x += 4)
      if (img.pixel(x, y) == qRgb(255, 255, 255)) ++white;
  EXPECT_GT(white, img.width() * img.height() / 16 * 8 / 10);
}
