// CLumoParameterDevice: the parameter device of the Lumo controllers (family "KORA P"): its download rules, in the
// order they run, its converters between firmware versions and its version objects.
#pragma once

#include "exportimport/engine/devices/CANopenParameterDevice.h"

class CLumoParameterDevice : public CCANopenParameterDevice
{
public:
    CLumoParameterDevice();

    // A new Lumo device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    int CreateParameterExceptions() override;
    int CreateDataConverters() override;
    int GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version) override;
};
