// The progress dialog service: how the manager behind a parameter upload or download runs its
// progress dialog, which lives with the other dialogs above this layer. The library's application
// object puts the dialog's service in place when the library is loaded; while none is in place a
// run asked with its dialog runs without one.
#pragma once

#include "core/text/StdStr.h"

class CParameterExportImportManager;

class CParameterProgressService
{
public:
    // The dialog's modes.
    static constexpr int kModeExport = 0;
    static constexpr int kModeImport = 1;
    static constexpr int kModeConversion = 2;

    virtual ~CParameterProgressService();
    // Runs the progress dialog modally: it starts the manager's job of the mode for the file
    // (messages shown when showMessages is non-zero), follows it and closes at its end. Answers
    // the dialog's result (1 OK: the job succeeded; 2 Cancel).
    virtual int RunProgressDialog(CParameterExportImportManager& manager, int mode, const CStdStr& fileName,
                                  int showMessages) = 0;
};

// Puts the service in place (null: none) and answers the one it replaces. The caller keeps
// ownership and restores the previous service before destroying its own.
CParameterProgressService* SetParameterProgressService(CParameterProgressService* service);
CParameterProgressService* GetParameterProgressService();
