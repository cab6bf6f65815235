// One message box as a front end shows it: icon, button set, topmost flag, title, text and the
// optional button captions, composed by the message dialog (api/MessageDialog.h).
#pragma once

#include "core/text/StdStr.h"

// Standard button ids.
enum EMessageButtonId : int
{
    MessageButtonOk = 1,
    MessageButtonCancel = 2,
    MessageButtonYes = 6,
    MessageButtonNo = 7,
};

enum class EMessageIcon
{
    None,
    Error,
    Warning,
    Information,
    Question,
};

enum class EMessageButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
};

struct SMessageBoxRequest
{
    int kind = 0;
    CStdStr title;
    CStdStr text;
    EMessageIcon icon = EMessageIcon::None;
    EMessageButtons buttons = EMessageButtons::Ok;
    // Keeps the box above all windows.
    bool topmost = false;
    // User-defined captions of the OK, Yes, No and Cancel buttons; an empty caption leaves the
    // front end's own.
    CStdStr okCaption;
    CStdStr yesCaption;
    CStdStr noCaption;
    CStdStr cancelCaption;
};

// OK for a box with OK only, else Cancel when it is offered, else No.
int GetSafeMessageAnswer(EMessageButtons buttons);
// Whether the box has a button with that id.
bool IsMessageButtonOffered(EMessageButtons buttons, int buttonId);
// "Ok", "OkCancel", "YesNo" or "YesNoCancel".
const char* GetMessageButtonsName(EMessageButtons buttons);
