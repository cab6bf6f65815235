// The UI port: every dialog and message box of the library goes through the host in place. The
// headless host (the default without a display) logs and answers the safe choice, the scripted
// host answers from a script and records what it was shown, and the Qt host is a plug-in loaded
// at run time, so that the library never links a toolkit.
#pragma once

#include "api/ui/MessageBoxRequest.h"
#include "core/platform/DialogService.h"

class CDialogViewModel;

// The version of this interface and of CDialogViewModel's that a plug-in is built against.
constexpr int kUiHostInterfaceVersion = 3;

class IUiHost
{
public:
    // Inline, so that a plug-in can implement the interface without the library's symbols.
    virtual ~IUiHost() = default;
    // Runs the dialog modally for the calling thread and answers its result, 1 (OK) or 2
    // (Cancel); 0 when the dialog could not be run.
    virtual int RunModal(CDialogViewModel& dialog) = 0;
    // Shows the message modally and answers the button id (1 OK, 2 Cancel, 6 Yes, 7 No).
    virtual int ShowMessage(const SMessageBoxRequest& request) = 0;
    // Show the viewer modally and answer its result (1 when closed with its button).
    virtual int ShowText(const STextViewRequest& request) = 0;
    virtual int ShowHtml(const SHtmlViewRequest& request) = 0;
    // Shows the folder picker modally: true with request.selectedPath set when a folder was
    // chosen, false (the path untouched) when it was cancelled.
    virtual bool PickFolder(SFolderPickRequest& request) = 0;
    // Runs the drag until it was dropped or cancelled; true.
    virtual bool StartDrag(const SDragRequest& request) = 0;
};

enum class EUiHostKind
{
    Headless,
    Scripted,
    Qt,
};

// The host chosen by TARVEX_UI ("headless", "scripted" or "qt"; any other value is refused on the
// standard error and gives headless); unset: qt when a display is there and the plug-in lies
// beside the library, else headless.
EUiHostKind ChooseUiHostKind(const char* uiVariable, bool displayPresent, bool pluginPresent);

// The host in place: the one put in place by SetUiHost, else the one chosen once per process
// from the environment (the scripted one reads TARVEX_UI_SCRIPT and records to TARVEX_UI_RECORD).
IUiHost& GetUiHost();
// Puts the host in place (null: back to the chosen one) and answers the one put in place before
// (null: none). The caller keeps ownership and restores the previous one before destroying its own.
IUiHost* SetUiHost(IUiHost* host);
