#pragma once
// What the model command gives the other commands, and the picture of a
// solid that `model -o FILE.png` writes.

#include "model/DrillSolid.h"
#include "records/DrillRecords.h"

#include <QString>

namespace virdal::cli {

// show's line of the drill's mass by its solid: «масса по модели=0,0123 кг
// (Сталь 9ХС: 7,83 г/см³)», or «масса по модели=нет: …» with the reason.
QString ModelMassLine(const DrillForDrawing& drill);

// The solid's shaded picture as a PNG file at `path` (ModelPicture.cpp): the
// isometric view and the view along the axis on a landscape A4 page at
// `dpi`, through the program's file writer, never over the catalogue.
void WriteModelPicture(const model::DrillSolid& solid, const QString& path, double dpi);

}  // namespace virdal::cli
