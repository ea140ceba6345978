// One designer for the concurrency and fault tests: designs COUNT drills into
// the catalogue WHERE, one line "id р1" per stored drill, flushed at once.
// Diameters are FIRST, FIRST + 0.001, … so that each drill can be told apart.
// With --pause it waits for a line on stdin after the first drill, its
// connection left idle meanwhile.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/Catalogue.h"
#include "store/QtMessages.h"
#include "sizing/SizeCalculation.h"

int main(int argc, char** argv) {
  // As the programs do: Qt's own warnings kept off standard error.
  virdal::KeepQtMessagesForDebugging();
  QCoreApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: store_worker WHERE COUNT FIRST [--pause]\n");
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
      if (i == 0 && argc > 4 && std::strcmp(argv[4], "--pause") == 0) {
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) return 3;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
