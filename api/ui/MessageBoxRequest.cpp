/*
 * Holds the rules for the button sets of a message box. The answer that GetSafeMessageAnswer picks
 * is a button that IsMessageButtonOffered accepts for the same set, so a change to one switch must
 * be matched in the other.
 */
#include "api/ui/MessageBoxRequest.h"

int GetSafeMessageAnswer(EMessageButtons buttons)
{
    switch (buttons)
    {
    case EMessageButtons::Ok:
        return MessageButtonOk;
    case EMessageButtons::OkCancel:
    case EMessageButtons::YesNoCancel:
        return MessageButtonCancel;
    case EMessageButtons::YesNo:
        // YesNo leaves the switch for the final return, so every path gives a value: YesNoCancel
        // answers 2, YesNo 7.
        break;
    }
    return MessageButtonNo;
}

bool IsMessageButtonOffered(EMessageButtons buttons, int buttonId)
{
    switch (buttons)
    {
    case EMessageButtons::Ok:
        return buttonId == MessageButtonOk;
    case EMessageButtons::OkCancel:
        // For this set, 1 and 2 are accepted and 6 is not.
        return buttonId == MessageButtonOk || buttonId == MessageButtonCancel;
    case EMessageButtons::YesNoCancel:
        return buttonId == MessageButtonYes || buttonId == MessageButtonNo || buttonId == MessageButtonCancel;
    case EMessageButtons::YesNo:
        break;
    }
    return buttonId == MessageButtonYes || buttonId == MessageButtonNo;
}

const char* GetMessageButtonsName(EMessageButtons buttons)
{
    switch (buttons)
    {
    case EMessageButtons::Ok:
        return "Ok";
    case EMessageButtons::OkCancel:
        return "OkCancel";
    case EMessageButtons::YesNoCancel:
        return "YesNoCancel";
    case EMessageButtons::YesNo:
        break;
    }
    return "YesNo";
}
