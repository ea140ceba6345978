#pragma once
// Where the windows open: inside the screen's available area (its task bar
// and panels left free) whatever the screen's scale, centred at the first
// start, later at the size and place the designer left them (the setting
// Windows/NAME).

class QWidget;

namespace virdal {

// Restores the window's size and place kept under `name`, or centres it on
// the primary screen when none is kept; fits it into the screen either way.
// From then on the window is fitted again whenever it is shown, and its
// size and place are kept whenever it is hidden.
// Returns whether a kept place was restored.
bool PlaceWindow(QWidget* window, const char* name);

// Keeps the window's size and place now (a window still shown at the end).
void KeepWindowPlace(QWidget* window);

// Shrinks and moves the window, frame included, into the available area of
// the screen it is on.
void FitIntoScreen(QWidget* window);

}  // namespace virdal
