/*
 * Passes each request to the host that GetUiHost gives at that moment, so a host changed with
 * SetUiHost counts from the next request on.
 */
#include "api/ui/UiDialogService.h"

#include "api/ui/UiHost.h"

int CUiDialogService::ShowText(const STextViewRequest& request)
{
    return GetUiHost().ShowText(request);
}

int CUiDialogService::ShowHtml(const SHtmlViewRequest& request)
{
    return GetUiHost().ShowHtml(request);
}

bool CUiDialogService::PickFolder(SFolderPickRequest& request)
{
    return GetUiHost().PickFolder(request);
}

bool CUiDialogService::StartDrag(const SDragRequest& request)
{
    return GetUiHost().StartDrag(request);
}
