#include "model/render/MeshPicture.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace virdal::model {

namespace {

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(V3 a) { return std::sqrt(Dot(a, a)); }
V3 Unit(V3 a) {
  const double l = Length(a);
  return l > 0 ? a * (1 / l) : V3{};
}

// Faces meeting at more than this angle make a sharp edge: drawn as a line,
// and not smoothed across by the shading. A cylinder's facets meet at a few
// degrees, the drill's chamfers at 45°.
constexpr double kCreaseDegrees = 30;

// The view's axes in the part's coordinates: right, up, towards the viewer.
struct Camera {
  V3 right, up, toViewer;
};

Camera CameraOf(MeshView view) {
  if (view == MeshView::AlongAxis) return {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  // Isometric: the three axes equally foreshortened; the drill's axis (z)
  // rises at 30° to the right, its thickness (y) stands up, and the viewer
  // sees the point's side.
  const double a = 1 / std::sqrt(2.0), b = 1 / std::sqrt(6.0), c = 1 / std::sqrt(3.0);
  return {{-a, 0, a}, {b, 2 * b, b}, {-c, c, -c}};
}

// The mesh with its corners welded (a mesh made face by face repeats the
// points of the faces' common edges), each triangle's normal and the
// normal of each of its corners, smoothed across the edges that are not sharp.
struct Prepared {
  std::vector<V3> points;
  std::vector<std::array<std::uint32_t, 3>> triangles;  // welded corners
  std::vector<V3> faceNormals;                           // unit
  std::vector<std::array<V3, 3>> cornerNormals;          // unit
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sharpEdges;
};

Prepared Prepare(const Mesh& mesh) {
  Prepared p;
  if (mesh.points.empty()) return p;
  V3 lo{mesh.points[0][0], mesh.points[0][1], mesh.points[0][2]}, hi = lo;
  for (const auto& q : mesh.points) {
    lo = {std::min(lo.x, q[0]), std::min(lo.y, q[1]), std::min(lo.z, q[2])};
    hi = {std::max(hi.x, q[0]), std::max(hi.y, q[1]), std::max(hi.z, q[2])};
  }
  const double quantum = std::max(Length(hi - lo) * 1e-7, std::numeric_limits<double>::min());
  struct Key {
    long long x, y, z;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::size_t h = std::hash<long long>()(k.x);
      h = h * 1000003u ^ std::hash<long long>()(k.y);
      return h * 1000003u ^ std::hash<long long>()(k.z);
    }
  };
  std::unordered_map<Key, std::uint32_t, KeyHash> welded;
  std::vector<std::uint32_t> weldOf(mesh.points.size());
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    const auto& q = mesh.points[i];
    const Key k{std::llround((q[0] - lo.x) / quantum), std::llround((q[1] - lo.y) / quantum),
                std::llround((q[2] - lo.z) / quantum)};
    const auto [it, added] = welded.emplace(k, static_cast<std::uint32_t>(p.points.size()));
    if (added) p.points.push_back({q[0], q[1], q[2]});
    weldOf[i] = it->second;
  }
  std::vector<V3> areaNormals;
  for (const auto& t : mesh.triangles) {
    if (t[0] >= weldOf.size() || t[1] >= weldOf.size() || t[2] >= weldOf.size()) continue;
    const std::array<std::uint32_t, 3> w{weldOf[t[0]], weldOf[t[1]], weldOf[t[2]]};
    if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2]) continue;
    const V3 n = Cross(p.points[w[1]] - p.points[w[0]], p.points[w[2]] - p.points[w[0]]);
    if (Length(n) <= 0) continue;
    p.triangles.push_back(w);
    areaNormals.push_back(n);
    p.faceNormals.push_back(Unit(n));
  }
  // Triangles around each point, and the triangles of each edge.
  std::vector<std::vector<std::uint32_t>> around(p.points.size());
  struct EdgeHash {
    std::size_t operator()(std::uint64_t k) const { return std::hash<std::uint64_t>()(k); }
  };
  struct EdgeFaces {
    std::uint32_t first = 0, count = 0;
    bool sharp = false;
  };
  std::unordered_map<std::uint64_t, EdgeFaces, EdgeHash> edges;
  const double creaseCos = std::cos(kCreaseDegrees * M_PI / 180);
  for (std::uint32_t t = 0; t < p.triangles.size(); ++t) {
    for (int c = 0; c < 3; ++c) {
      around[p.triangles[t][c]].push_back(t);
      const std::uint32_t a = p.triangles[t][c], b = p.triangles[t][(c + 1) % 3];
      const std::uint64_t key = (std::uint64_t(std::min(a, b)) << 32) | std::max(a, b);
      EdgeFaces& e = edges[key];
      if (e.count == 0)
        e.first = t;
      else if (Dot(p.faceNormals[e.first], p.faceNormals[t]) < creaseCos)
        e.sharp = true;
      ++e.count;
    }
  }
  for (const auto& [key, e] : edges)
    if (e.sharp || e.count != 2)
      p.sharpEdges.emplace_back(static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key));
  p.cornerNormals.resize(p.triangles.size());
  for (std::uint32_t t = 0; t < p.triangles.size(); ++t)
    for (int c = 0; c < 3; ++c) {
      V3 sum;
      for (std::uint32_t o : around[p.triangles[t][c]])
        if (Dot(p.faceNormals[o], p.faceNormals[t]) >= creaseCos) sum = sum + areaNormals[o];
      p.cornerNormals[t][c] = Length(sum) > 0 ? Unit(sum) : p.faceNormals[t];
    }
  return p;
}

struct Rgb {
  double r = 0, g = 0, b = 0;
};

// Steel lit from the upper left, in front of the part.
Rgb Shade(V3 normalInView) {
  static const V3 light = Unit({-0.35, 0.55, 0.75});
  static const V3 half = Unit(light + V3{0, 0, 1});
  const double diffuse = std::max(0.0, Dot(normalInView, light));
  const double specular = std::pow(std::max(0.0, Dot(normalInView, half)), 24);
  const double k = 0.5 + 0.5 * diffuse;
  return {std::min(255.0, 150 * k + 90 * specular), std::min(255.0, 160 * k + 90 * specular),
          std::min(255.0, 176 * k + 90 * specular)};
}

void Draw(QImage& image, const QRect& rect, const Prepared& p, MeshView view) {
  if (p.triangles.empty() || rect.isEmpty()) return;
  const QRect area = rect.intersected(image.rect());
  if (area.isEmpty()) return;
  const Camera cam = CameraOf(view);
  double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
  for (const auto& t : p.triangles)
    for (std::uint32_t i : t) {
      const V3 q = p.points[i];
      minX = std::min(minX, Dot(q, cam.right)), maxX = std::max(maxX, Dot(q, cam.right));
      minY = std::min(minY, Dot(q, cam.up)), maxY = std::max(maxY, Dot(q, cam.up));
    }
  // A margin of a twentieth of the smaller side all round.
  const double margin = std::min(rect.width(), rect.height()) / 20.0;
  const double w = std::max(maxX - minX, 1e-300), h = std::max(maxY - minY, 1e-300);
  const double scale = std::min((rect.width() - 2 * margin) / w, (rect.height() - 2 * margin) / h);
  if (!(scale > 0) || !std::isfinite(scale)) return;
  const double ox = rect.x() + (rect.width() - w * scale) / 2;
  const double oy = rect.y() + (rect.height() - h * scale) / 2;
  struct Screen {
    double x, y, z;
  };
  std::vector<Screen> s(p.points.size());
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    const V3 q = p.points[i];
    s[i] = {ox + (Dot(q, cam.right) - minX) * scale, oy + (maxY - Dot(q, cam.up)) * scale,
            Dot(q, cam.toViewer) * scale};
  }
  const int left = area.left(), top = area.top(), cols = area.width(), rows = area.height();
  std::vector<float> depth(std::size_t(cols) * rows, -std::numeric_limits<float>::infinity());
  for (std::size_t t = 0; t < p.triangles.size(); ++t) {
    const auto& tri = p.triangles[t];
    const Screen a = s[tri[0]], b = s[tri[1]], c = s[tri[2]];
    const double area2 = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(area2) < 1e-12) continue;
    // Lit on the side that faces the viewer (a surface seen from inside,
    // where the mesh is open, is lit as its outside).
    const double facing = Dot(p.faceNormals[t], cam.toViewer) >= 0 ? 1 : -1;
    Rgb col[3];
    for (int k = 0; k < 3; ++k) {
      const V3 n = p.cornerNormals[t][k] * facing;
      col[k] = Shade({Dot(n, cam.right), Dot(n, cam.up), Dot(n, cam.toViewer)});
    }
    const int x0 = std::max(left, int(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(left + cols - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(top, int(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(top + rows - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    const auto bary = [&](double px, double py, double& l0, double& l1) {
      l0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area2;
      l1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area2;
    };
    for (int y = y0; y <= y1; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      const double py = y + 0.5;
      // Along the row each corner's weight is linear in x: the pixels of the
      // triangle are one span, found without testing the whole box (a long
      // thin triangle of a cylinder's side has a box of half the picture).
      double w0[3], w1[3];
      bary(0, py, w0[0], w0[1]);
      bary(1, py, w1[0], w1[1]);
      w0[2] = 1 - w0[0] - w0[1];
      w1[2] = 1 - w1[0] - w1[1];
      double lo = x0 + 0.5, hi = x1 + 0.5;
      for (int k = 0; k < 3; ++k) {
        const double slope = w1[k] - w0[k], at0 = w0[k];
        constexpr double kSlack = 1e-9;  // shared edges leave no gap
        if (std::abs(slope) < 1e-15) {
          if (at0 < -kSlack) lo = hi + 1;
          continue;
        }
        const double x = (-kSlack - at0) / slope;  // where the weight reaches 0
        if (slope > 0)
          lo = std::max(lo, x);
        else
          hi = std::min(hi, x);
      }
      if (lo > hi) continue;
      const int from = std::max(x0, int(std::ceil(lo - 0.5))), to = std::min(x1, int(std::floor(hi - 0.5)));
      for (int x = from; x <= to; ++x) {
        const double px = x + 0.5;
        const double l0 = w0[0] + (w1[0] - w0[0]) * px, l1 = w0[1] + (w1[1] - w0[1]) * px;
        const double l2 = 1 - l0 - l1;
        const float z = float(l0 * a.z + l1 * b.z + l2 * c.z);
        float& d = depth[std::size_t(y - top) * cols + (x - left)];
        if (z <= d) continue;
        d = z;
        line[x] = qRgb(int(std::clamp(l0 * col[0].r + l1 * col[1].r + l2 * col[2].r, 0.0, 255.0)),
                       int(std::clamp(l0 * col[0].g + l1 * col[1].g + l2 * col[2].g, 0.0, 255.0)),
                       int(std::clamp(l0 * col[0].b + l1 * col[1].b + l2 * col[2].b, 0.0, 255.0)));
      }
    }
  }
  // The sharp edges where they are not hidden: a line point is drawn when
  // nothing lies more than about a pixel and a half in front of it.
  const double pixel = std::max(1.0, std::min(cols, rows) / 700.0);
  const int thick = std::max(1, int(std::lround(pixel)));
  const float bias = float(1.5 * thick);
  const QRgb ink = qRgb(40, 44, 52);
  for (const auto& [i, j] : p.sharpEdges) {
    const Screen a = s[i], b = s[j];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const int steps = std::max(1, int(std::ceil(len * 2)));
    for (int k = 0; k <= steps; ++k) {
      const double f = double(k) / steps;
      const double x = a.x + (b.x - a.x) * f, y = a.y + (b.y - a.y) * f;
      const float z = float(a.z + (b.z - a.z) * f);
      const int cx = int(std::floor(x - (thick - 1) / 2.0)), cy = int(std::floor(y - (thick - 1) / 2.0));
      for (int dy = 0; dy < thick; ++dy)
        for (int dx = 0; dx < thick; ++dx) {
          const int xx = cx + dx, yy = cy + dy;
          if (xx < left || yy < top || xx >= left + cols || yy >= top + rows) continue;
          const float d = depth[std::size_t(yy - top) * cols + (xx - left)];
          if (z + bias < d) continue;
          reinterpret_cast<QRgb*>(image.scanLine(yy))[xx] = ink;
        }
    }
  }
}

}  // namespace

void DrawMeshView(QImage& image, const QRect& rect, const Mesh& mesh, MeshView view) {
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image = image.convertToFormat(QImage::Format_RGB32);
  Draw(image, rect, Prepare(mesh), view);
}

QImage MeshPicture(const Mesh& mesh, QSize size) {
  if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxMeshPictureSide ||
      size.height() > kMaxMeshPictureSide)
    throw std::invalid_argument("Размер рисунка модели вне допустимого: " + std::to_string(size.width()) +
                                " × " + std::to_string(size.height()) + " пикселей");
  // Drawn at twice the size where that stays small, then scaled down: the
  // edges and outlines come out smooth.
  const int k = qint64(size.width()) * size.height() <= 12'000'000 ? 2 : 1;
  QImage big(size * k, QImage::Format_RGB32);
  big.fill(Qt::white);
  const Prepared p = Prepare(mesh);
  const int w = big.width(), h = big.height();
  const int side = std::min(h, w / 3);
  Draw(big, QRect(0, 0, w - side, h), p, MeshView::Isometric);
  Draw(big, QRect(w - side, (h - side) / 2, side, side), p, MeshView::AlongAxis);
  if (k == 1) return big;
  return big.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QSize MeshPictureSize(double dpi) {
  if (!std::isfinite(dpi)) dpi = 150;
  dpi = std::clamp(dpi, 10.0, 600.0);
  return {int(std::lround(297 / 25.4 * dpi)), int(std::lround(210 / 25.4 * dpi))};
}

QByteArray MeshPicturePng(const Mesh& mesh, double dpi) {
  QImage picture = MeshPicture(mesh, MeshPictureSize(dpi));
  const int dotsPerMetre = int(std::lround(std::clamp(dpi, 10.0, 600.0) / 0.0254));
  picture.setDotsPerMeterX(dotsPerMetre);
  picture.setDotsPerMeterY(dotsPerMetre);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) throw std::runtime_error("Не удалось сжать рисунок модели в PNG");
  return bytes;
}

}  // namespace virdal::model
