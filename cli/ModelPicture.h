#pragma once
// The drill solid's shaded picture as a PNG file for virdal-cli, made by the
// picture module (loaded only for it, as for the drawings' pictures).

#include "model/Mesh.h"

#include <string>

namespace virdal::cli {

// The isometric view and the view along the axis of `mesh` on a landscape
// A4 page at `dpi` (10 … 600), written as `path` (UTF-8) through the
// program's file writer, never over the catalogue. Throws std::runtime_error
// (Russian).
void WriteModelPicture(const model::Mesh& mesh, const std::string& path, double dpi);

}  // namespace virdal::cli
