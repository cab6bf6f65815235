// The owner of a new dialog or message box: the host's active top-level window, else its first
// visible one. A window is owned as a transient window of its owner, not as its child, so that an
// owner that goes first takes nothing with it.
#pragma once

class QWidget;

// Null: no window of this process shows.
QWidget* FindOwnerWindow();
// Makes the window's native window (so only for a window about to show) a transient of the
// owner's; a null owner leaves it on its own.
void SetOwnerWindow(QWidget& window, QWidget* owner);
