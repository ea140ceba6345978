#pragma once
// A shaded picture of the drill's solid, drawn from its mesh by the program's
// own rasterizer (QImage, no GL: the same on screen, offscreen and on
// Windows): an isometric view, and a view along the axis from the tip, side
// by side on white. Each view keeps the part's true proportions; the smooth
// surfaces are shaded by a light (Gouraud), the sharp edges drawn as lines,
// hidden parts left out by a depth buffer.

#include "model/Mesh.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

namespace virdal::model {

enum class MeshView {
  Isometric,  // the axis rising at 30° to the right, the tip at the left
  AlongAxis,  // looking at the tip, the axis towards the viewer's eye
};

// The largest picture drawn, in pixels (either side); a larger size is
// refused with std::invalid_argument.
inline constexpr int kMaxMeshPictureSide = 8000;

// Draws one view of `mesh` into `rect` of `image` (fitted and centred, the
// part's proportions kept). The image keeps what `rect` does not cover.
void DrawMeshView(QImage& image, const QRect& rect, const Mesh& mesh, MeshView view);

// Both views on a white picture of `size`: the isometric one on the left,
// the one along the axis on the right, in a square of at most a third of the
// width. An empty mesh gives the white picture.
QImage MeshPicture(const Mesh& mesh, QSize size);

// The pixel size of a picture for a landscape A4 page (297 × 210 mm) at
// `dpi` (clamped to 10 … 600).
QSize MeshPictureSize(double dpi);

// The picture of MeshPictureSize(dpi) as the bytes of a PNG file, with its
// resolution written into it.
QByteArray MeshPicturePng(const Mesh& mesh, double dpi);

}  // namespace virdal::model
