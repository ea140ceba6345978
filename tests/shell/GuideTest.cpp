// The user's guide: F1 and «Справка → Руководство» open it inside the
// program, with the text of docs/guide.md.

#include "shell/Program.h"
#include "tests/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

using namespace virdal;
using namespace virdal::test;

namespace {

QWidget* GuideWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "guideWindow" && w->isVisible()) return w;
  return nullptr;
}

// The level-2 headings of the guide's source.
QStringList SourceHeadings() {
  QFile f(VIRDAL_GUIDE_SOURCE);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList headings;
  const QRegularExpression heading("^## (.+)$", QRegularExpression::MultilineOption);
  for (auto m = heading.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();)
    headings << m.next().captured(1);
  return headings;
}

struct Windows : Program {
  Windows() : Program(60000) {
    Start();
    design.show();
    design.activateWindow();
  }
  ~Windows() {
    if (QWidget* g = GuideWindow()) g->close();
  }
};

TEST(Guide, F1InTheDesignWindowOpensItWithEveryHeading) {
  TempCatalogue cat;
  MessageRecorder rec;
  Windows p;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&p.design));
  ASSERT_EQ(GuideWindow(), nullptr);
  QTest::keyClick(&p.design, Qt::Key_F1);
  QWidget* guide = GuideWindow();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->windowTitle(), "Руководство — Вирдал");
  const auto* browser = guide->findChild<QTextBrowser*>("guideBrowser");
  ASSERT_NE(browser, nullptr);
  const QString text = browser->document()->toPlainText();
  EXPECT_TRUE(text.startsWith("Руководство по Вирдалу")) << text.left(200).toStdString();
  const QStringList headings = SourceHeadings();
  // What the guide has to cover, whatever else it grows to hold.
  for (const char* topic : {"Проектирование", "Выбор", "Таблица", "Чертежи", "Пакеты", "Трёхмерная модель",
                            "Каталоги", "Настройки"})
    EXPECT_TRUE(headings.filter(QString::fromUtf8(topic)).size() == 1) << topic;
  QFile page(":/help/guide.html");
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  for (int i = 0; i < headings.size(); ++i) {
    EXPECT_TRUE(text.contains(headings[i])) << headings[i].toStdString();
    // The table of contents leads to each section.
    const QString n = QString::number(i + 1);
    EXPECT_TRUE(html.contains("<a href=\"#s" + n + "\">" + headings[i] + "</a>") &&
                html.contains("<a name=\"s" + n + "\"></a>" + headings[i] + "</h2>"))
        << headings[i].toStdString();
  }
  // Marked-up texts come through as text, not as Markdown's marks.
  EXPECT_TRUE(text.contains("virdal-cli design --from")) << "code";
  EXPECT_FALSE(text.contains("`")) << "a backquote left";
  EXPECT_TRUE(text.contains("(2,5;14)")) << "a semicolon lost";
  EXPECT_TRUE(rec.messages.empty());

  // F1 again brings the same window back, not a second one.
  guide->hide();
  QTest::keyClick(&p.design, Qt::Key_F1);
  EXPECT_EQ(GuideWindow(), guide);
}

TEST(Guide, TheHelpMenuAndF1InTheDrillTableOpenIt) {
  TempCatalogue cat;
  MessageRecorder rec;
  Windows p;
  const DesignControls c(p.design);
  QAction* guide = nullptr;
  for (QAction* a : c.helpMenu->actions())
    if (a->text() == "Руководство") guide = a;
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->shortcut(), QKeySequence(Qt::Key_F1));
  guide->trigger();
  ASSERT_NE(GuideWindow(), nullptr);
  GuideWindow()->close();
  QTRY_COMPARE(GuideWindow(), nullptr);

  p.table.show();
  p.table.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&p.table));
  QTest::keyClick(&p.table, Qt::Key_F1);
  ASSERT_NE(GuideWindow(), nullptr);
  // A window of the modal table, so that it takes the mouse and the keys.
  EXPECT_EQ(GuideWindow()->parentWidget(), &p.table);
  p.table.close();
}

}  // namespace
