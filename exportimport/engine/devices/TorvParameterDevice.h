// CTorvParameterDevice: the parameter device of the Torv drives (family "TORV"): its download rules, in the order they
// run, its converters between firmware versions and its version objects.
#pragma once

#include "exportimport/engine/devices/CANopenParameterDevice.h"

class CTorvParameterDevice : public CCANopenParameterDevice
{
public:
    CTorvParameterDevice();

    // A new Torv device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    int CreateParameterExceptions() override;
    int GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version) override;
};
