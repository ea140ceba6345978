// One designer for the concurrency and fault tests: designs COUNT drills into
// the catalogue WHERE, one line "id р1" per stored drill, flushed at once.
// Diameters are FIRST, FIRST + 0.001, … so that each drill can be told apart.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "Catalogue.h"
#include "SizeCalculation.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: store_worker WHERE COUNT FIRST\n");
    return 2;
  }
  try {
    const auto catalogue = virdal::OpenCatalogue(QString::fromUtf8(argv[1]));
    const int count = std::atoi(argv[2]);
    const double first = std::atof(argv[3]);
    for (int i = 0; i < count; ++i) {
      const double diameter = first + i * 0.001;
      const virdal::DesignedDrill d = catalogue->appendDrill(virdal::CalculateSizes(diameter, 10));
      std::printf("%d %.17g\n", d.id, diameter);
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
