// CKora3ParameterDevice: the parameter device of the Kora3 drives (family "KORA3"): its download rules, in the order
// they run, its converters between firmware versions and its version objects.
#pragma once

#include "exportimport/engine/devices/CANopenParameterDevice.h"

class CKora3ParameterDevice : public CCANopenParameterDevice
{
public:
    CKora3ParameterDevice();

    // A new Kora3 device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    int CreateParameterExceptions() override;
    int GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version) override;
    // The Kora3 names no network: an empty text (1).
    int GetNetworkName(CStdStr& name) override;
};
