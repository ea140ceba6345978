// Writes the drawing scripts of a few real drills into a folder: the seed
// corpus of the interpreter's fuzzer.

#include "drawing/DrawingScript.h"
#include "sizing/SizeCalculation.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: cad_fuzz_seeds FOLDER\n", stderr);
    return 2;
  }
  const double holes[][2] = {{2.5, 14}, {1, 5}, {6, 40}, {12.5, 60}, {20, 100}};
  int n = 0;
  for (const auto& h : holes) {
    const virdal::Sizes s = virdal::CalculateSizes(h[0], h[1]);
    const virdal::NewPartsRow row = virdal::MakeNewPartsRow(n + 1, n + 1);
    const virdal::PartTexts texts{row.обозначение_детали, row.наименование_детали,
                                  row.наименование_и_марка_материала, row.код_материала, row.масса_детали};
    std::ofstream out(std::string(argv[1]) + "/drill" + std::to_string(++n) + ".txt", std::ios::binary);
    out << virdal::BuildDrawingScript(s, texts);
    if (!out) return 1;
  }
  return 0;
}
