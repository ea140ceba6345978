#pragma once
// The user's guide inside the program (F1, «Справка → Руководство»): the
// guide of docs/ as HTML from the resources, in a window of its own.

class QAction;
class QWidget;

namespace virdal {

// Shows the guide's window, made at the first call and raised at the next
// ones; it stays open beside the program's windows.
void ShowGuide(QWidget* near);

// Adds «Руководство» to `menu`, with F1 in every window of the program that
// no modal dialog blocks.
QAction* AddGuideAction(QWidget* menu);
// F1 in `dialog`, a modal one, which blocks the shortcut of the menu.
void AddGuideShortcut(QWidget* dialog);

}  // namespace virdal
