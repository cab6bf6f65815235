// CKora4ParameterDevice: the parameter device of the Kora4 drives (family "KORA4"): the rules of the Kora4 kind ending
// with the SSI absolute encoder rule, and its converters between firmware versions.
#pragma once

#include "exportimport/engine/devices/Kora4KindParameterDevice.h"

class CKora4ParameterDevice : public CKora4KindParameterDevice
{
public:
    CKora4ParameterDevice();

    // A new Kora4 device with the same wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    int CreateParameterExceptions() override;
    int CreateDataConverters() override;
};
