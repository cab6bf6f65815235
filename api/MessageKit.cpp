/*
 * Keeps the one message kit in place for the process and supplies the headless kit that answers by
 * itself. The shared pointer g_kit is null until a kit is installed, and both the setter and the
 * getter turn null into the headless kit, so their callers get a usable kit either way.
 */
#include "api/MessageKit.h"

#include "core/log/Log.h"

#include <algorithm>
#include <atomic>

namespace
{
CHeadlessMessageKit& GetHeadlessKit()
{
    static CHeadlessMessageKit kit;
    return kit;
}

std::atomic<CMessageKit*> g_kit{nullptr};

int LogTypeOf(EMessageIcon icon)
{
    switch (icon)
    {
    case EMessageIcon::Error:
        return LogTypeError;
    case EMessageIcon::Warning:
        return LogTypeWarning;
    default:
        return LogTypeInfo;
    }
}
}

CMessageKit::~CMessageKit() = default;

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
        break;
    }
    // YesNo ends up here, having no Cancel to fall back on.
    return MessageButtonNo;
}

int CHeadlessMessageKit::Show(const SMessageBoxRequest& request)
{
    const int answer = GetSafeMessageAnswer(request.buttons);
    const CUserDefinedMessageLevel level("MessageBox");
    const int type = LogTypeOf(request.icon);
    if (IsLogEnabled(type, level))
    {
        // The line breaks of the message become blanks on the one log line.
        CStdStr message = request.text;
        std::replace(message.begin(), message.end(), '\n', ' ');
        CStdStr text;
        text.Format("Message \"%s\": %s (answered %i)", request.title.c_str(), message.c_str(), answer);
        Log(type, level, text);
    }
    return answer;
}

CMessageKit* SetMessageKit(CMessageKit* kit)
{
    // The swap is one atomic step, but a reference obtained earlier from GetMessageKit still leads
    // to the old kit, which must outlive such use.
    CMessageKit* previous = g_kit.exchange(kit);
    return previous != nullptr ? previous : &GetHeadlessKit();
}

CMessageKit& GetMessageKit()
{
    CMessageKit* kit = g_kit.load();
    return kit != nullptr ? *kit : GetHeadlessKit();
}
