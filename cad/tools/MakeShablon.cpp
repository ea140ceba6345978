// Writes the drawing template: make-shablon PATH (e.g. assets/Shablon.dxf).

#include "cad/Dxf.h"
#include "cad/Template.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Использование: make-shablon ФАЙЛ.dxf\n", stderr);
    return 2;
  }
  try {
    virdal::cad::WriteDxf(virdal::cad::MakeTemplate(), argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-shablon: %s\n", e.what());
    return 1;
  }
  return 0;
}
