// The firmware selection service: the way a package reader lets the user choose one of a package's
// firmware folders (the selection dialog). The library's application object puts the UI port's
// service in place when the library is loaded; while none is in place no folder is chosen.
#pragma once

#include "core/text/StdStr.h"

class CFirmwareSelectionService
{
public:
    virtual ~CFirmwareSelectionService();
    // Runs the selection dialog modally on the calling thread (a worker's too) over the package at
    // the path, which the caller does not hold open; answers 1 (OK, the folder name set), 2
    // (Cancel) or 0 (the dialog could not be run).
    virtual int SelectFirmwareFolder(const CStdStr& packagePath, CStdStr& folderName) = 0;
};

// Puts the service in place (null: none) and answers the one it replaces. The caller keeps
// ownership and restores the previous service before destroying its own.
CFirmwareSelectionService* SetFirmwareSelectionService(CFirmwareSelectionService* service);
// The service in place; null when there is none.
CFirmwareSelectionService* GetFirmwareSelectionService();
