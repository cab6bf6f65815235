/*
 * Loads the package into a selection dialog, runs it modally and passes the chosen folder on only
 * after OK; any other result leaves folderName untouched.
 */
#include "api/FirmwareSelectionDialogService.h"

#include "api/SelectFirmwareInfoDlg.h"
#include "api/ui/UiHost.h"

int CFirmwareSelectionDialogService::SelectFirmwareFolder(const CStdStr& packagePath, CStdStr& folderName)
{
    CSelectFirmwareInfoDlg dialog;
    dialog.LoadPackage(packagePath);
    const int result = GetUiHost().RunModal(dialog);
    if (result == CDialogViewModel::kResultOk)
    {
        folderName = dialog.GetSelectedFolder();
    }
    return result;
}
