#include "shell/GuideWindow.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace virdal {

namespace {

QPointer<QWidget> g_guide;

QWidget* MakeGuide(QWidget* parent) {
  auto* window = new QWidget(parent, Qt::Window);
  window->setObjectName("guideWindow");
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Руководство — Вирдал"));
  auto* browser = new QTextBrowser(window);
  browser->setObjectName("guideBrowser");
  browser->setOpenExternalLinks(true);
  browser->document()->setDocumentMargin(12);
  browser->setSource(QUrl(QStringLiteral("qrc:/help/guide.html")));
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser);
  return window;
}

}  // namespace

void ShowGuide(QWidget* near) {
  // Over a modal dialog (the drill table) only the dialog's own windows take
  // the mouse and the keys: the guide becomes one of them.
  QWidget* modal = QApplication::activeModalWidget();
  if (g_guide && modal && g_guide->parentWidget() != modal) {
    const QRect place = g_guide->geometry();
    g_guide->setParent(modal, Qt::Window);
    g_guide->setGeometry(place);
  }
  if (!g_guide) {
    g_guide = MakeGuide(modal);
    // A page's width of text, within the screen's free area.
    const QScreen* screen = near && near->screen() ? near->screen() : QApplication::primaryScreen();
    QRect area(0, 0, 760, 820);
    if (screen) {
      const QRect free = screen->availableGeometry();
      area.setSize(area.size().boundedTo(free.size() * 9 / 10));
      area.moveCenter(free.center());
    }
    g_guide->setGeometry(area);
  }
  g_guide->show();
  g_guide->raise();
  g_guide->activateWindow();
}

QAction* AddGuideAction(QWidget* menu) {
  auto* action = new QAction(QStringLiteral("Руководство"), menu);
  action->setObjectName("guideAction");
  action->setShortcut(QKeySequence(Qt::Key_F1));
  // F1 opens the guide from whichever of the program's windows is active.
  action->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(action, &QAction::triggered, menu, [menu] { ShowGuide(menu->window()); });
  menu->addAction(action);
  return action;
}

void AddGuideShortcut(QWidget* dialog) {
  auto* action = new QAction(dialog);
  action->setObjectName("guideShortcut");
  action->setShortcut(QKeySequence(Qt::Key_F1));
  QObject::connect(action, &QAction::triggered, dialog, [dialog] { ShowGuide(dialog); });
  dialog->addAction(action);
}

}  // namespace virdal
