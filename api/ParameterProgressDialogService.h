// CParameterProgressDialogService: the progress dialog service (exportimport/engine/
// ParameterProgressService.h) on the UI port: the progress dialog runs modally on the host in
// place. The application object puts it in place when the library is loaded.
#pragma once

#include "exportimport/engine/ParameterProgressService.h"

class CParameterProgressDialogService : public CParameterProgressService
{
public:
    int RunProgressDialog(CParameterExportImportManager& manager, int mode, const CStdStr& fileName,
                          int showMessages) override;
};
