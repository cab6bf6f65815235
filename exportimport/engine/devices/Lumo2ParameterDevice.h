// CLumo2ParameterDevice: the parameter device of the Lumo2 controllers (family "KORA2 P"): its download rules, in the
// order they run, its converters between firmware versions and its version objects.
#pragma once

#include "exportimport/engine/devices/CANopenParameterDevice.h"

class CLumo2ParameterDevice : public CCANopenParameterDevice
{
public:
    CLumo2ParameterDevice();

    // A new Lumo2 device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    int CreateParameterExceptions() override;
    int GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version) override;
    // "Master Network", "Internal Network", "Slave Network" for the remote networks 0, 1
    // and 2, "Slave Network n" from network 3 on (network 3 is "Slave Network 2").
    int GetNetworkName(CStdStr& name) override;
};
