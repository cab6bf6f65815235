// The message service: the one way the library shows a message box. Code of every layer calls
// ShowMessage; the library's application object puts its message dialog in place as the service
// when the library is loaded (api/MessageDialog.h). While no service is in place a message is
// shown to no one and answered with 0, as a message box that cannot be shown answers.
#pragma once

#include "core/text/StdStr.h"

// One message: its kind (0 to 9 pick icon, buttons and the topmost flag; any other kind is a plain
// box with OK) and its texts, each of which may be empty.
struct SMessage
{
    int kind = 0;
    CStdStr mainText;
    CStdStr detailText;
    CStdStr noteText;
    CStdStr questionText;
    CStdStr title;
};

class CMessageService
{
public:
    virtual ~CMessageService();
    // Shows the message modally and answers the standard id of the button chosen (1 OK, 2 Cancel,
    // 6 Yes, 7 No).
    virtual int Show(const SMessage& message) = 0;
};

// Puts the service in place for every later message (null: none) and answers the one it replaces.
// The caller keeps ownership and restores the previous service before destroying its own.
CMessageService* SetMessageService(CMessageService* service);

// Shows a message through the service in place and answers its button id; 0 without a service.
int ShowMessage(int kind, CStdStr mainText, CStdStr detailText = CStdStr(), CStdStr noteText = CStdStr(),
                CStdStr questionText = CStdStr(), CStdStr title = CStdStr());
