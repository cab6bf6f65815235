#include "api/ui/HeadlessUiHost.h"

#include "api/ui/DialogLoop.h"
#include "api/ui/DialogViewModel.h"
#include "core/log/Log.h"

#include <algorithm>

namespace
{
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

int CHeadlessUiHost::RunModal(CDialogViewModel& dialog)
{
    const int answer = dialog.GetHeadlessAnswer();
    bool pressed = false;
    const int result = RunDialogLoop(dialog, [&dialog, answer, &pressed] {
        if (answer == 0 || pressed)
        {
            return false;
        }
        pressed = true;
        dialog.OnButton(answer);
        return true;
    });
    const CUserDefinedMessageLevel level("Dialog");
    if (IsLogEnabled(LogTypeInfo, level))
    {
        CStdStr text;
        text.Format("Dialog %i \"%s\" ended with %i", dialog.GetTemplateId(), dialog.GetTemplate().caption, result);
        Log(LogTypeInfo, level, text);
    }
    return result;
}

int CHeadlessUiHost::ShowMessage(const SMessageBoxRequest& request)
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

CHeadlessUiHost& GetHeadlessUiHost()
{
    static CHeadlessUiHost host;
    return host;
}
