// CKora2ParameterDevice: the parameter device of the Kora2 drives (family "KORA2"): its download rules, in the order
// they run, its converters between firmware versions and its version objects.
#pragma once

#include "exportimport/engine/devices/CANopenParameterDevice.h"

class CKora2ParameterDevice : public CCANopenParameterDevice
{
public:
    CKora2ParameterDevice();

    // A new Kora2 device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    int CreateParameterExceptions() override;
    int CreateDataConverters() override;
    int GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version) override;
};
