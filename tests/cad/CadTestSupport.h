#pragma once
// Shared pieces of the engine's tests: the drill designed from 2,5 and 14,
// scripts typed as the command line gets them, temporary folders.

#include "DrawingScript.h"
#include "Interpreter.h"
#include "Model.h"
#include "SizeCalculation.h"
#include "Template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace virdal::cad::test {

// A script written with "⏎" for the carriage return, as the tables show it.
inline std::string Typed(std::string text) {
  std::string out;
  const std::string cr = "⏎";
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, cr.size(), cr) == 0) {
      out += '\r';
      i += cr.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

inline PartTexts NewDrillTexts() {
  const NewPartsRow row = MakeNewPartsRow(1, 1);
  return {row.обозначение_детали, row.наименование_детали, row.наименование_и_марка_материала,
          row.код_материала, row.масса_детали};
}

// The drill designed from a hole of 2,5 × 14, as a new drill.
inline Sizes RealSizes() { return CalculateSizes(2.5, 14); }
inline std::string RealScript() { return BuildDrawingScript(RealSizes(), NewDrillTexts()); }

inline const char* KindName(const Entity& e) {
  static const char* names[] = {"Line", "Arc", "Circle", "Solid", "Spline", "Text", "MText", "Insert", "Dimension",
                                "Polyline", "Hatch"};
  return names[e.shape.index()];
}

// Entities the script made, counted by "layer kind".
inline std::map<std::string, int> CountScriptEntities(const Drawing& d) {
  std::map<std::string, int> counts;
  for (size_t i = d.templateEntities; i < d.entities.size(); ++i)
    ++counts[d.entities[i].layer + " " + KindName(d.entities[i])];
  return counts;
}

struct RunResult {
  Drawing d;
  std::vector<Message> messages;
};
// Runs a typed script on a drawing from the template.
inline RunResult RunTyped(const std::string& typed) {
  RunResult r{MakeTemplate(), {}};
  r.messages = RunScript(r.d, Typed(typed));
  return r;
}
// On a drawing with nothing in it but layer 0 (no sheet to select).
inline RunResult RunBare(const std::string& typed) {
  RunResult r;
  r.d.layers.push_back(Layer{"0"});
  r.messages = RunScript(r.d, Typed(typed));
  return r;
}

inline std::filesystem::path SourceDir() { return VIRDAL_SOURCE_DIR; }

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("virdal-cad-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace virdal::cad::test
