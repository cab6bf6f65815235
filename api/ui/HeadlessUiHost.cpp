/*
 * Stands in for a user: each request is written to the log, if that level is enabled, and answered
 * at once with a fixed choice. Only RunModal does more, as it drives the dialog through
 * RunDialogLoop, so the dialog's own logic and its workers' messages run as they would with a
 * window.
 */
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
    // None, Information and Question are all logged as information.
    default:
        return LogTypeInfo;
    }
}

void LogDialogLine(const std::string& text)
{
    const CUserDefinedMessageLevel level("Dialog");
    if (IsLogEnabled(LogTypeInfo, level))
    {
        Log(LogTypeInfo, level, text);
    }
}

// The heading, then each line of the text as a log line of its own.
void LogViewerText(const std::string& heading, const std::string& text)
{
    const CUserDefinedMessageLevel level("Dialog");
    if (!IsLogEnabled(LogTypeInfo, level))
    {
        return;
    }
    Log(LogTypeInfo, level, heading);
    size_t start = 0;
    // Text "a\r\n\nb" gives the lines "a", "" and "b". A line break at the very end adds no empty
    // line, because start then equals the size.
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        Log(LogTypeInfo, level, line);
        start = end + 1;
    }
}
}

int CHeadlessUiHost::RunModal(CDialogViewModel& dialog)
{
    const int answer = dialog.GetHeadlessAnswer();
    bool pressed = false;
    // The first step presses the button and answers true, so the loop looks for a message without
    // waiting. Later steps answer false, and the loop waits for messages in short spans. If the
    // button does not end the dialog, it is not pressed again; the loop goes on until a message
    // handler ends it.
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
        // The caption is a temporary, which lives until the end of this statement and so outlasts
        // the formatting.
        text.Format("Dialog %i \"%s\" ended with %i", dialog.GetTemplateId(), dialog.GetCaption().c_str(), result);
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
        // Works on a copy, as the request is const: "a\nb" is logged as "a b".
        std::replace(message.begin(), message.end(), '\n', ' ');
        CStdStr text;
        text.Format("Message \"%s\": %s (answered %i)", request.title.c_str(), message.c_str(), answer);
        Log(type, level, text);
    }
    return answer;
}

int CHeadlessUiHost::ShowText(const STextViewRequest& request)
{
    LogViewerText("Text viewer \"" + request.caption + "\":", request.text);
    return CDialogViewModel::kResultOk;
}

int CHeadlessUiHost::ShowHtml(const SHtmlViewRequest& request)
{
    LogViewerText("HTML viewer \"" + request.caption + "\":", request.html);
    return CDialogViewModel::kResultOk;
}

bool CHeadlessUiHost::PickFolder(SFolderPickRequest& request)
{
    LogDialogLine("Folder picker \"" + request.title + "\" at \"" + request.startFolder + "\" cancelled");
    // The request stays as it came, with no folder filled in.
    return false;
}

bool CHeadlessUiHost::StartDrag(const SDragRequest& request)
{
    LogDialogLine("Drag of \"" + request.format + "\" ended: nothing takes a drop");
    return true;
}

CHeadlessUiHost& GetHeadlessUiHost()
{
    // Built on the first call, and by one thread only even if several call at once.
    static CHeadlessUiHost host;
    return host;
}
