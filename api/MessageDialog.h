// The library's message dialog: the message service (core/platform/MessageService.h) that the
// application object puts in place. Each message becomes a CMessageDialog (kind and up to five
// texts), which composes title and text and hands them to the user interface host in place (see
// api/ui/UiHost.h), answering the button the user chose.
#pragma once

#include "core/platform/MessageService.h"
#include "core/text/StdStr.h"

class CMessageDialogService : public CMessageService
{
public:
    int Show(const SMessage& message) override;
};

// One message, built on the caller's stack. Kinds 0 to 9 pick icon, buttons and the topmost flag;
// any other kind is a plain box with an OK button and no icon.
class CMessageDialog
{
public:
    CMessageDialog(int kind, CStdStr title, CStdStr mainText, CStdStr detailText, CStdStr noteText,
                   CStdStr questionText);
    virtual ~CMessageDialog();

    // Shows the message through the host in place and answers the host's button id unchanged. A
    // message without a title is shown with the library's name ("Tarvex Library") as its title.
    int Run();
    // The main text, the detail text after a line break, note and question after an empty line.
    CStdStr BuildText() const;
    // The title given, else the kind's default title text (kinds 0 to 5).
    CStdStr BuildTitle() const;

private:
    int m_kind;
    CStdStr m_title;
    CStdStr m_mainText;
    CStdStr m_detailText;
    CStdStr m_noteText;
    CStdStr m_questionText;
};
