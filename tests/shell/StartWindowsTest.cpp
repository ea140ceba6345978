// The start of the program (splash, then the design window), the About
// window, the site labels, the settings and the choice of the CAD link.

#include "shell/CadLinkFactory.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/SiteLabel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace virdal;
using namespace virdal::test;

namespace {

struct Windows : virdal::Program {
  explicit Windows(int splashInterval) : Program(splashInterval) { Start(); }
};

void Click(QWidget* w) {
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3));
}

}  // namespace

class StartWindowsTest : public QObject {
  Q_OBJECT
 private slots:
  void splashShowsTheDesignWindowOnItsFirstTick();
  void aboutClosesBothWays();
  void siteLabelsOpenTheSameAddress();
  void programEndsOnlyWhenTheUserConfirms();
  void commandLine();
  void settingsAndTheirDefaults();
  void cadLinkChoice();
  void qtsOwnButtonsAndDialogsAreRussian();
};

void StartWindowsTest::splashShowsTheDesignWindowOnItsFirstTick() {
  TempCatalogue cat;
  cat.design({{2.5, 14}, {3, 20}});
  MessageRecorder rec;
  QCOMPARE(kSplashInterval, 2500);
  Windows p(40);
  auto* timer = p.splash.findChild<QTimer*>("splashTimer");
  QVERIFY(timer);
  QCOMPARE(timer->interval(), 40);
  QCOMPARE(p.splash.size(), QSize(667, 446));
  QVERIFY(p.splash.windowFlags().testFlag(Qt::FramelessWindowHint));
  QCOMPARE(p.splash.findChild<QLabel*>("titleLabel")->text(), QString("Вирдал"));
  QCOMPARE(p.splash.splashTicks(), 0);
  QVERIFY(!p.design.isVisible() && !p.design.catalogue().isOpen());

  // The first tick shows the design window and hides the splash for good.
  struct Seen {
    int ticks;
    bool designShown, splashShown;
  };
  std::vector<Seen> seen;
  QObject::connect(timer, &QTimer::timeout, &p.splash, [&] {
    seen.push_back({p.splash.splashTicks(), p.design.isVisible(), p.splash.isVisible()});
  });
  const DesignControls c(p.design);
  QTRY_VERIFY(!seen.empty());
  QCOMPARE(seen[0].ticks, 1);
  QVERIFY(seen[0].designShown && !seen[0].splashShown);
  QTRY_COMPARE(c.drillList->count(), 2);
  QVERIFY(!c.calculate->isEnabled() && !c.newDrill->isChecked());

  // Later ticks only count: the window is not reset again.
  c.newDrill->click();
  QTRY_VERIFY(p.splash.splashTicks() >= 3);
  QVERIFY(c.newDrill->isChecked() && c.diameter->isEnabled());
  QVERIFY(!p.splash.isVisible());
  QVERIFY(rec.messages.empty());
  QVERIFY(!QApplication::windowIcon().isNull());
}

void StartWindowsTest::aboutClosesBothWays() {
  TempCatalogue cat;
  MessageRecorder rec;
  Windows p(60000);
  auto* close = p.about.findChild<QPushButton*>("closeButton");
  QVERIFY(close);
  QCOMPARE(p.about.windowTitle(), QString("О программе"));
  QCOMPARE(close->text(), QString("Закрыть"));
  QCOMPARE(p.about.findChild<QLabel*>("titleLabel")->text(), QString("Вирдал"));
  for (const bool byButton : {true, false}) {
    QTimer::singleShot(0, &p.about, [&] {
      QVERIFY(p.about.isVisible());
      if (byButton)
        close->click();
      else
        p.about.close();  // the frame's close button
    });
    DesignControls(p.design).aboutAction->trigger();  // returns when the About window is closed
    QVERIFY(!p.about.isVisible());
  }
  QVERIFY(rec.messages.empty());
}

void StartWindowsTest::siteLabelsOpenTheSameAddress() {
  TempCatalogue cat;
  QSettings(kOrganization, kApplication).setValue("WebPageAddress", "file:///tmp/virdal-page.html");
  MessageRecorder rec;
  std::vector<QUrl> opened;
  SetUrlOpener([&](const QUrl& u) {
    opened.push_back(u);
    return true;
  });
  {
    Windows p(60000);
    const QString caption = "Пример программы с сайта file:///tmp/virdal-page.html";
    const auto label = [](QWidget& w) { return w.findChild<SiteLabel*>("siteLabel"); };
    SiteLabel* const labels[] = {label(p.splash), label(p.design), label(p.about), label(p.table)};
    for (SiteLabel* l : labels) {
      QVERIFY(l);
      QCOMPARE(l->text(), caption);
      QCOMPARE(l->cursor().shape(), Qt::PointingHandCursor);
      QVERIFY(l->font().bold() && l->font().underline());
      Click(l);
    }
    Click(labels[1]);  // every click opens the page again
    QCOMPARE(opened.size(), size_t(5));
    for (const QUrl& u : opened) QCOMPARE(u, QUrl("file:///tmp/virdal-page.html"));
    QVERIFY(rec.messages.empty());

    // A browser that cannot be started: the error box names the setting.
    SetUrlOpener([](const QUrl&) { return false; });
    Click(labels[2]);
    QCOMPARE(rec.messages.size(), size_t(1));
    QVERIFY(rec.messages[0].text.contains("WebPageAddress"));
  }
  SetUrlOpener(nullptr);
  QSettings(kOrganization, kApplication).remove("WebPageAddress");
}

void StartWindowsTest::programEndsOnlyWhenTheUserConfirms() {
  TempCatalogue cat;
  MessageRecorder rec;
  Windows p(20);
  int asked = 0;
  // Once the design window is up: close its frame, answer No, then Yes.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!p.design.isVisible()) return;
    rec.answer = asked == 0 ? QMessageBox::No : QMessageBox::Yes;
    ++asked;
    p.design.close();
  });
  poll.start(50);
  QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });  // a program that does not end
  QCOMPARE(QCoreApplication::exec(), 0);
  QCOMPARE(asked, 2);
  QCOMPARE(rec.messages.size(), size_t(2));
  QVERIFY(!p.design.isVisible() && !p.splash.isVisible());
}

void StartWindowsTest::commandLine() {
  QCOMPARE(ReadProgramArguments({}), std::nullopt);
  QCOMPARE(ReadProgramArguments({"--db", "other.db"}), std::nullopt);
  QCOMPARE(DatabaseSetting(), QString("other.db"));
  QVERIFY(ReadProgramArguments({"--db"}).has_value());
  QVERIFY(ReadProgramArguments({"--verbose"}).value().contains("--verbose"));
  SetDatabaseOverride(QString());
}

void StartWindowsTest::settingsAndTheirDefaults() {
  QSettings s(kOrganization, kApplication);
  s.clear();
  QCOMPARE(WebPageAddress(), QString("http://localhost/virdal"));
  QCOMPARE(DatabaseSetting(), QString("sverla.db"));
#ifdef _WIN32
  QCOMPARE(CadLinkSetting(), QString("com"));
#else
  QCOMPARE(CadLinkSetting(), QString("engine"));
#endif
  s.setValue("Database", "postgresql://designer@localhost:5432/sverla");
  s.setValue("CadLink", "Script");
  QCOMPARE(DatabaseSetting(), QString("postgresql://designer@localhost:5432/sverla"));
  QCOMPARE(CadLinkSetting(), QString("script"));
  SetDatabaseOverride("other.db");  // --db of the command line wins for the run
  QCOMPARE(DatabaseSetting(), QString("other.db"));
  SetDatabaseOverride(QString());
  s.clear();
}

void StartWindowsTest::cadLinkChoice() {
  // An unknown kind names the kinds this build offers.
  try {
    MakeCadLink("plotter", nullptr, "Сверло 1");
    QFAIL("an unknown link was made");
  } catch (const std::runtime_error& e) {
    const QString m = QString::fromUtf8(e.what());
    QVERIFY(m.contains("plotter") && m.contains("CadLink"));
    for (const QString& kind : AvailableCadLinks()) QVERIFY(m.contains(kind));
  }
  QVERIFY(AvailableCadLinks().contains("engine") && AvailableCadLinks().contains("script"));

  // The script link writes its files into the documents folder and says where.
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}});
  QSettings(kOrganization, kApplication).setValue("CadLink", "script");
  MessageRecorder rec;
  {
    DesignWindow f;
    f.show();
    QCoreApplication::processEvents();
    const DesignControls c(f);
    c.earlierDrill->click();
    ChooseListed(f, 0);
    c.draw->click();
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].kind, MessageKind::Information);
    const QString file = QDir(ScriptFolder()).filePath(QString("Сверло %1.scr").arg(ids[0]));
    QVERIFY2(QFile::exists(file), qPrintable(rec.messages[0].text));
    QVERIFY(rec.messages[0].text.contains(QDir::toNativeSeparators(file)));
    QVERIFY(c.closeCad->isEnabled());
  }
  QSettings(kOrganization, kApplication).remove("CadLink");
}

void StartWindowsTest::qtsOwnButtonsAndDialogsAreRussian() {
  QTranslator* translator = InstallQtTranslations();
  QVERIFY2(translator, "qtbase_ru.qm not found (qt6-translations-l10n)");
  const auto plain = [](QString t) { return t.remove('&'); };
  // The question boxes of the program: «Удалить запись?», the exit question.
  QMessageBox box(QMessageBox::Question, "Вирдал", "Удалить запись?",
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
  QCOMPARE(plain(box.button(QMessageBox::Yes)->text()), QString("Да"));
  QCOMPARE(plain(box.button(QMessageBox::No)->text()), QString("Нет"));
  QCOMPARE(plain(box.button(QMessageBox::Cancel)->text()), QString("Отмена"));
  QCOMPARE(plain(box.button(QMessageBox::Ok)->text()), QString("OK"));
  // The file dialog of «Сохранить как…» and the import.
  QFileDialog dialog(nullptr, "Сохранить как…");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList labels;
  for (const QLabel* l : dialog.findChildren<QLabel*>()) labels << plain(l->text());
  QVERIFY2(labels.contains("Имя файла:"), qPrintable(labels.join(" | ")));
  QVERIFY2(!labels.contains("File name:"), qPrintable(labels.join(" | ")));
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

int RunStartWindowsTests(int argc, char** argv) {
  StartWindowsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "StartWindowsTest.moc"
