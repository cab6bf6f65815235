// CQuelParameterDevice: the parameter device of the Quel drives (family "QUEL"): the rules of the Kora4 kind ending
// with the current controller gain rule, and its converter between firmware versions.
#pragma once

#include "exportimport/engine/devices/Kora4KindParameterDevice.h"

class CQuelParameterDevice : public CKora4KindParameterDevice
{
public:
    CQuelParameterDevice();

    // A new Quel device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    int CreateParameterExceptions() override;
    int CreateDataConverters() override;
};
