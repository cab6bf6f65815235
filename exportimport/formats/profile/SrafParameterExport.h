// CSrafParameterExport: the Soriv job that stores the job's dictionary into an axis configuration
// file. It is the controller configuration job with the axis file, and it takes versions from the
// dictionary only when they name a hardware and a software version.
#pragma once

#include "exportimport/formats/profile/SrcfParameterExport.h"

class CSrafParameterExport : public CSrcfParameterExport
{
public:
    CSrafParameterExport();
    ~CSrafParameterExport() override;

    void AddClassTag() override;

protected:
    bool NeedsBothVersions() const override;
};
