// CQuelParameterDevice: the parameter device of the Quel drives (family "QUEL"): its download rules, in the order they
// run, its converters between firmware versions and its version objects.
#pragma once

#include "exportimport/engine/devices/CANopenParameterDevice.h"

class CQuelParameterDevice : public CCANopenParameterDevice
{
public:
    CQuelParameterDevice();

    // A new Quel device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    int CreateParameterExceptions() override;
    int CreateDataConverters() override;
    int GetVersionFromEntry(CObjectEntry* entry, SVersionRecord& version) override;
    // The fieldbus and controller-type texts, as a Kora4 device gives them.
    int GetFieldbus(CStdStr& text) override;
    int GetControllerType(CStdStr& text) override;
};
