// The message boxes of the Qt front end: a QMessageBox with the request's icon, buttons, captions,
// title and text, and the standard id of the button pressed.
#pragma once

class QMessageBox;
class QWidget;
struct SMessageBoxRequest;


// A box for the request, owned by the owner window when there is one (see OwnerWindow.h); Esc presses Cancel when it is
// offered, else No, else OK.
QMessageBox* MakeMessageBox(const SMessageBoxRequest& request, QWidget* owner);
// 1 OK, 2 Cancel, 6 Yes, 7 No: the button that closed the box; the one Esc presses when none did.
int GetMessageAnswer(const QMessageBox& box);
// The button Esc presses, for a box that cannot be shown.
int GetEscapeAnswer(const SMessageBoxRequest& request);
