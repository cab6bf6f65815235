// CKoraParameterDevice: the parameter device of the Kora drives (family "KORA"): its download rules, in the order they
// run, its converters between firmware versions and its version objects.
#pragma once

#include "exportimport/engine/devices/CANopenParameterDevice.h"

class CKoraParameterDevice : public CCANopenParameterDevice
{
public:
    CKoraParameterDevice();

    // A new Kora device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    int CreateParameterExceptions() override;
    int CreateDataConverters() override;
    int GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version) override;
};
