// CUiDialogService: the dialog service (core/platform/DialogService.h) on the UI port: the
// viewers, the folder picker and drags go to the host in place. The application object puts it
// in place when the library is loaded.
#pragma once

#include "core/platform/DialogService.h"

class CUiDialogService : public CDialogService
{
public:
    int ShowText(const STextViewRequest& request) override;
    int ShowHtml(const SHtmlViewRequest& request) override;
    bool PickFolder(SFolderPickRequest& request) override;
    bool StartDrag(const SDragRequest& request) override;
};
