// CHeadlessUiHost: the host without a user. It logs every dialog and message and answers the
// safe choice: a message box Cancel when offered, else No, else OK; a dialog the button of its
// GetHeadlessAnswer (Cancel), and a dialog that answers 0 there (a search) runs unseen to its own
// end. A viewer's text is written to the log and the viewer closed, the folder picker is
// cancelled, and a drag ends at once, with nothing dropped.
#pragma once

#include "api/ui/UiHost.h"

class CHeadlessUiHost : public IUiHost
{
public:
    int RunModal(CDialogViewModel& dialog) override;
    int ShowMessage(const SMessageBoxRequest& request) override;
    int ShowText(const STextViewRequest& request) override;
    int ShowHtml(const SHtmlViewRequest& request) override;
    bool PickFolder(SFolderPickRequest& request) override;
    bool StartDrag(const SDragRequest& request) override;
};

// The process's one headless host.
CHeadlessUiHost& GetHeadlessUiHost();
