// CPrax2ParameterDevice: the parameter device of the Prax2 drives (family "PRAX2"), which download as the Brel drives
// do.
#pragma once

#include "exportimport/engine/devices/BrelParameterDevice.h"

class CPrax2ParameterDevice : public CBrelParameterDevice
{
public:
    CPrax2ParameterDevice();

    // A new Prax2 device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
};
