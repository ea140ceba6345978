#include "shell/Program.h"

#include "shell/GuideWindow.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace virdal {

std::optional<QString> ReadProgramArguments(const QStringList& arguments) {
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--db") {
      if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
        return QStringLiteral("после --db нужен путь к каталогу или postgresql://…");
      SetDatabaseOverride(arguments[++i]);
    } else if ((arguments[i] == "-platform" || arguments[i] == "-style" ||
                arguments[i] == "-display") &&
               i + 1 < arguments.size()) {
      ++i;  // the toolkit's own options, read by the application object
    } else {
      return QStringLiteral("неизвестный параметр «%1»; допустим только --db ПУТЬ").arg(arguments[i]);
    }
  }
  return std::nullopt;
}

namespace {

// Qt's Russian translation, with what it lacks: Qt 6 moved the file types of
// the file dialog's list («Folder», «Drive», «%1 File») to a context of their
// own, which the translations of some Qt versions do not have yet; the file
// dialog's own context has the same words.
class QtRussian : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override {
    QString text = QTranslator::translate(context, source, disambiguation, n);
    if (text.isEmpty() && context && qstrcmp(context, "QAbstractFileIconProvider") == 0)
      text = QTranslator::translate("QFileDialog", source, disambiguation, n);
    return text;
  }
};

}  // namespace

QTranslator* InstallQtTranslations() {
  const QStringList folders = {QDir(QCoreApplication::applicationDirPath()).filePath("translations"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  auto* translator = new QtRussian(qApp);
  for (const QString& folder : folders)
    if (translator->load(QStringLiteral("qtbase_ru"), folder)) {
      QCoreApplication::installTranslator(translator);
      return translator;
    }
  delete translator;
  std::fprintf(stderr,
               "virdal: не найден перевод Qt qtbase_ru.qm (пакет qt6-translations-l10n): "
               "стандартные кнопки и диалоги будут на английском\n");
  return nullptr;
}

Program::Program(int splashInterval) : splash(splashInterval), table(design.catalogue()) {
  QApplication::setQuitOnLastWindowClosed(false);
  AddGuideShortcut(&table);
  AddGuideShortcut(&about);
  QObject::connect(&splash, &SplashWindow::designWindowDue, &design, &QWidget::show);
  QObject::connect(&design, &DesignWindow::aboutRequested, &about, &QDialog::exec);
  QObject::connect(&design, &DesignWindow::drillTableRequested, &table, &QDialog::exec);
  QObject::connect(&design, &DesignWindow::terminateRequested, qApp, &QApplication::quit,
                   Qt::QueuedConnection);
}

void Program::Start() { splash.show(); }

}  // namespace virdal
