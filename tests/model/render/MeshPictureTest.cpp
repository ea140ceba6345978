// The shaded picture of a mesh on synthetic solids whose pictures are known:
// a long cylinder (the isometric view long and flat, the view along the axis
// a disc) and a cube (three flat faces of three shades, the sharp edges
// drawn where they are seen and not where they are hidden).

#include "model/render/MeshPicture.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <stdexcept>

namespace virdal::model {
namespace {

// A closed cylinder of `radius` along z from 0 to `length`, `n` facets,
// its points shared between the side and the ends.
Mesh Cylinder(double radius, double length, int n = 96) {
  Mesh m;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n;
      m.points.push_back({radius * std::cos(a), radius * std::sin(a), k * length});
    }
  m.points.push_back({0, 0, 0});
  m.points.push_back({0, 0, length});
  const auto u = [](int i) { return static_cast<std::uint32_t>(i); };
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    m.triangles.push_back({u(i), u(j), u(n + j)});
    m.triangles.push_back({u(i), u(n + j), u(n + i)});
    m.triangles.push_back({u(2 * n), u(j), u(i)});
    m.triangles.push_back({u(2 * n + 1), u(n + i), u(n + j)});
  }
  return m;
}

// A cube of side 1 at the origin, each face with its own four points (as a
// mesh made face by face has them) or all faces sharing the eight corners.
Mesh Cube(bool facesApart) {
  static const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                  {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  Mesh m;
  const auto corner = [](int c) {
    return std::array<double, 3>{double((c & 1) ^ ((c >> 1) & 1)), double((c >> 1) & 1), double(c >> 2)};
  };
  if (!facesApart)
    for (int c = 0; c < 8; ++c) m.points.push_back(corner(c));
  for (const auto& f : faces) {
    std::uint32_t q[4];
    for (int k = 0; k < 4; ++k) {
      if (facesApart) {
        q[k] = static_cast<std::uint32_t>(m.points.size());
        m.points.push_back(corner(f[k]));
      } else {
        q[k] = static_cast<std::uint32_t>(f[k]);
      }
    }
    m.triangles.push_back({q[0], q[1], q[2]});
    m.triangles.push_back({q[0], q[2], q[3]});
  }
  return m;
}

bool IsWhite(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }
bool IsInk(QRgb c) { return qGray(c) < 60; }

// The box of the picture's non-white pixels within `area`.
QRect InkBox(const QImage& image, const QRect& area) {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!IsWhite(image.pixel(x, y))) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

int CountNonWhite(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += !IsWhite(image.pixel(x, y));
  return n;
}

TEST(MeshPicture, LongCylinderIsLongInIsometricAndADiscAlongItsAxis) {
  const QImage picture = MeshPicture(Cylinder(1, 12), QSize(900, 400));
  ASSERT_EQ(picture.size(), QSize(900, 400));
  // The background is white at the corners and between the views.
  for (const QPoint p : {QPoint(0, 0), QPoint(899, 0), QPoint(0, 399), QPoint(899, 399)})
    EXPECT_TRUE(IsWhite(picture.pixel(p))) << p.x() << "," << p.y();
  const int side = std::min(400, 900 / 3);
  const QRect isoArea(0, 0, 900 - side, 400), axisArea(900 - side, 0, side, 400);
  const QRect iso = InkBox(picture, isoArea), axis = InkBox(picture, axisArea);
  ASSERT_FALSE(iso.isEmpty());
  ASSERT_FALSE(axis.isEmpty());
  // Twelve diameters long, the axis at 30°: wider than tall, and most
  // of its area's width.
  EXPECT_GT(iso.width(), 1.4 * iso.height());
  EXPECT_GT(iso.width(), isoArea.width() * 8 / 10);
  // Along the axis a disc: as wide as tall, filling π/4 of its box.
  EXPECT_NEAR(double(axis.width()) / axis.height(), 1.0, 0.03);
  EXPECT_NEAR(CountNonWhite(picture, axis) / double(axis.width() * axis.height()), M_PI / 4, 0.03);
  // Lit, not flat: the cylinder's side in the isometric view goes from light
  // to dark across it.
  int lightest = 0, darkest = 255;
  const int x = iso.center().x();
  for (int y = iso.top(); y <= iso.bottom(); ++y) {
    const QRgb c = picture.pixel(x, y);
    if (IsWhite(c) || IsInk(c)) continue;
    lightest = std::max(lightest, qGray(c)), darkest = std::min(darkest, qGray(c));
  }
  EXPECT_GT(lightest - darkest, 40);
}

// A cube's isometric view is a regular hexagon whose centre both the corner
// in front and the corner behind fall on: of the six spokes from the centre
// to the hexagon's corners, the three in front are drawn edges, the three
// behind are hidden under the faces.
TEST(MeshPicture, CubeShowsThreeFlatFacesAndOnlyItsVisibleEdges) {
  for (const bool apart : {true, false}) {
    SCOPED_TRACE(apart ? "faces apart" : "corners shared");
    QImage picture(600, 600, QImage::Format_RGB32);
    picture.fill(Qt::white);
    DrawMeshView(picture, picture.rect(), Cube(apart), MeshView::Isometric);
    const QRect box = InkBox(picture, picture.rect());
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(double(box.width()) / box.height(), std::sqrt(3.0) / 2, 0.02);
    const QPointF centre = QRectF(box).center();
    const double r = box.height() / 2.0;
    int drawn = 0;
    QList<int> shades;
    for (int k = 0; k < 6; ++k) {
      const double a = (30 + 60 * k) * M_PI / 180;
      const QPointF dir(std::cos(a), -std::sin(a));
      const QPointF mid = centre + dir * (r * 0.5);
      bool ink = false;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) ink = ink || IsInk(picture.pixel(mid.toPoint() + QPoint(dx, dy)));
      drawn += ink;
      // Between two spokes lies one face: its shade is one grey all over it
      // (not smoothed across the sharp edges).
      const double b = a + 30 * M_PI / 180;
      const QPointF dir2(std::cos(b), -std::sin(b));
      const QRgb near = picture.pixel((centre + dir2 * (r * 0.3)).toPoint());
      const QRgb far = picture.pixel((centre + dir2 * (r * 0.6)).toPoint());
      EXPECT_NEAR(qGray(near), qGray(far), 3) << "face " << k;
      if (!shades.contains(qGray(near) / 4)) shades << qGray(near) / 4;
    }
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(shades.size(), 3);
  }
}

TEST(MeshPicture, SizesAndEmptyMeshes) {
  EXPECT_THROW(MeshPicture(Cylinder(1, 2), QSize(0, 10)), std::invalid_argument);
  EXPECT_THROW(MeshPicture(Cylinder(1, 2), QSize(kMaxMeshPictureSide + 1, 10)), std::invalid_argument);
  const QImage blank = MeshPicture(Mesh{}, QSize(50, 40));
  EXPECT_EQ(InkBox(blank, blank.rect()), QRect());
  // A landscape A4 page at the resolution, the resolution kept in bounds.
  EXPECT_EQ(MeshPictureSize(150), QSize(1754, 1240));
  EXPECT_EQ(MeshPictureSize(100000), MeshPictureSize(600));
  EXPECT_EQ(MeshPictureSize(0), MeshPictureSize(10));
}

}  // namespace
}  // namespace virdal::model
