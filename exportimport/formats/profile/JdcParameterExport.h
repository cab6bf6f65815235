// CJdcParameterExport: the Prax family's upload. It reads the device description, reads the
// values of its persistent parameters from the device, keeps each inside its limits and stores
// them in a device configuration file; a file that would miss a value is not stored.
#pragma once

#include "exportimport/formats/profile/ProfileParameterExport.h"

class CJdcParameterExport : public CProfileParameterExport
{
public:
    CJdcParameterExport();
    ~CJdcParameterExport() override;

    void AddClassTag() override;

protected:
    // The callback hears of the start and the end from here, around the body.
    int OnThreadStart() override;
    int OnThreadEnd() override;
    bool ReportsFromThreadHooks() const override;
    const char* GetDeviceClassName() const override;
    std::unique_ptr<CProfileParameterFile> CreateParameterFile() const override;
    int RunSteps() override;
};
