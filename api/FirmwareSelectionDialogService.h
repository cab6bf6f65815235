// CFirmwareSelectionDialogService: the firmware selection service (firmware/package/
// FirmwareSelectionService.h) on the UI port: the selection dialog runs on the host in place. The
// application object puts it in place when the library is loaded.
#pragma once

#include "firmware/package/FirmwareSelectionService.h"

class CFirmwareSelectionDialogService : public CFirmwareSelectionService
{
public:
    int SelectFirmwareFolder(const CStdStr& packagePath, CStdStr& folderName) override;
};
