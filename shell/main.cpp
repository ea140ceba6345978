// Вирдал: the program's windows.

#include "Settings.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit4.h"
#include "Unit5.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
  using namespace virdal;
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);

  const QStringList args = app.arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == "--db") {
      if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
        std::fputs("virdal: после --db нужен путь к каталогу или postgresql://…\n", stderr);
        return 2;
      }
      SetDatabaseOverride(args[++i]);
    } else {
      std::fprintf(stderr, "virdal: неизвестный параметр «%s»; допустим только --db ПУТЬ\n",
                   args[i].toUtf8().constData());
      return 2;
    }
  }

  // The four windows, once for the whole run, in this order.
  TForm1 form1;
  TForm4 form4;
  TForm5 form5;
  TForm2 form2;
  QObject::connect(&form4, &TForm4::terminateRequested, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  form1.show();
  return app.exec();
}
