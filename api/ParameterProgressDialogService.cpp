/*
 * Shows the parameter transfer's progress dialog on the current UI host and returns what its modal
 * loop returns.
 */
#include "api/ParameterProgressDialogService.h"

#include "api/ParameterExportImportProgressDlg.h"
#include "api/ui/HeadlessUiHost.h"
#include "api/ui/UiHost.h"

int CParameterProgressDialogService::RunProgressDialog(CParameterExportImportManager& manager, int mode,
                                                       const CStdStr& fileName, int showMessages)
{
    CParameterExportImportProgressDlg dialog;
    dialog.SetMode(mode);
    dialog.SetManager(&manager);
    dialog.SetShowMessages(showMessages);
    dialog.SetFileName(fileName);
    IUiHost& host = GetUiHost();
    // The host is recognised by its address, and the dialog must know this before RunModal starts.
    dialog.SetHeadless(&host == &GetHeadlessUiHost());
    return host.RunModal(dialog);
}
