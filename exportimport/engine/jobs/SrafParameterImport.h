// CSrafParameterImport: the import job of the Soriv axis configuration file; the controller
// configuration job for the other file, which also restores the device's defaults with a message.
#pragma once

#include "exportimport/engine/jobs/SrcfParameterImport.h"

class CSrafParameterImport : public CSrcfParameterImport
{
public:
    CSrafParameterImport();
    ~CSrafParameterImport() override;

    void AddClassTag() override;
    int RestoreDefaultParameters(int showMessages) override;
};
