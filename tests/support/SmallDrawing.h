#pragma once
// A small hand-made drawing for the renderer's tests: a thick outline, a
// dash-dot axis, a yellow line, a line on a layer that is not plotted, a
// dimension with a stacked deviation and a text with the three control codes.

#include "cad/Model.h"

namespace virdal::fixtures {

inline cad::Entity On(const std::string& layer, cad::Shape shape) {
  cad::Entity e;
  e.layer = layer;
  e.shape = std::move(shape);
  return e;
}

inline cad::Drawing SmallDrawing() {
  cad::Drawing d;
  d.lineTypes.push_back({"Continuous", "", {}});
  d.lineTypes.push_back({"Osevaya", "", {12, -3, 0, -3}});
  d.layers.push_back({"0", 7, "Continuous", 25, true});
  d.layers.push_back({"Osnovnie", 7, "Continuous", 50, true});
  d.layers.push_back({"Osevie", 1, "Osevaya", 25, true});
  d.layers.push_back({"Razmery", 3, "Continuous", 18, true});
  d.layers.push_back({"Hidden", 2, "Continuous", 25, false});
  d.textStyles.push_back({"Standard", "", 0, 1, 0});
  cad::DimStyle ds;
  ds.name = "Den_stil";
  ds.textHeight = 5;
  ds.textColour = 7;
  d.dimStyles.push_back(ds);
  d.add(On("Osnovnie", cad::Line{{100, 100}, {400, 100}}));
  d.add(On("Osnovnie", cad::Line{{400, 100}, {400, 300}}));
  d.add(On("Osevie", cad::Line{{50, 200}, {450, 200}}));
  cad::Entity yellow = On("Osnovnie", cad::Line{{100, 400}, {400, 400}});
  yellow.colour = 2;
  d.add(yellow);
  d.add(On("Hidden", cad::Line{{600, 500}, {800, 500}}));
  cad::Dimension dim;
  dim.kind = cad::DimKind::Linear;
  dim.style = "Den_stil";
  dim.p1 = {100, 100};
  dim.p2 = {400, 100};
  dim.location = {250, 60};
  dim.text = "%%c30{}{\\H0.71x;\\C3;\\S +0.5^-0.1;}";
  d.add(On("Razmery", dim));
  cad::Text t;
  t.insert = {500, 300};
  t.height = 7;
  t.text = "%%c2,5 45%%d %%p20 Сверло";
  d.add(On("Osnovnie", t));
  return d;
}

}  // namespace virdal::fixtures
