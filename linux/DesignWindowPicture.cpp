// Pictures the design window for the package's application listing: the
// window on the offscreen platform, showing drill 1 of the given catalogue.
// Usage: virdal-design-picture CATALOGUE.db OUTPUT.png

#include "shell/DesignWindow.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fputs("usage: virdal-design-picture CATALOGUE.db OUTPUT.png\n", stderr);
    return 2;
  }
  virdal::SetDatabaseOverride(QString::fromLocal8Bit(argv[1]));
  const QString output = QString::fromLocal8Bit(argv[2]);
  virdal::DesignWindow window;
  window.resize(1000, 760);
  window.show();
  int status = 1;
  // A question the window might ask at its start is answered «no», so that
  // the picture is still made.
  QTimer dialogs;
  QObject::connect(&dialogs, &QTimer::timeout, [] {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
  });
  dialogs.start(200);
  QTimer::singleShot(300, [&] {
    if (auto* earlier = window.findChild<QRadioButton*>("earlierDrillButton")) earlier->click();
    if (auto* list = window.findChild<QComboBox*>("drillList"); list && list->count() > 0) {
      list->setCurrentIndex(0);
      emit list->activated(0);  // as the designer's choice of it
    }
  });
  QTimer::singleShot(1200, [&] {
    status = window.grab().save(output) ? 0 : 1;
    if (status) std::fprintf(stderr, "virdal-design-picture: %s not written\n", argv[2]);
    // exit, not quit: quit would ask the window to close, and it asks first.
    QCoreApplication::exit(status);
  });
  app.exec();
  return status;
}
