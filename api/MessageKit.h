// The message-box kit behind the message service: it shows one composed message modally and
// answers the standard id of the button chosen. The headless kit in place by default logs the
// message and answers the safe choice; a front end or a test installs its own.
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

// One message as the kit shows it.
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
    // kit's own.
    CStdStr okCaption;
    CStdStr yesCaption;
    CStdStr noCaption;
    CStdStr cancelCaption;
};

class CMessageKit
{
public:
    virtual ~CMessageKit();
    // Shows the message modally on the calling thread; answers the button id.
    virtual int Show(const SMessageBoxRequest& request) = 0;
};

// Logs the message and answers the safe choice without waiting for anyone.
class CHeadlessMessageKit : public CMessageKit
{
public:
    int Show(const SMessageBoxRequest& request) override;
};

// OK for a box with OK only, else Cancel when it is offered, else No.
int GetSafeMessageAnswer(EMessageButtons buttons);

// Puts the kit in place for every later message and answers the one it replaces; null restores
// the headless kit. The caller keeps ownership and restores the previous kit before destroying
// its own.
CMessageKit* SetMessageKit(CMessageKit* kit);
CMessageKit& GetMessageKit();
