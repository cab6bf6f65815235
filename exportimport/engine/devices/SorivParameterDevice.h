// CSorivParameterDevice: the parameter device of the Soriv family, whose parameters are a parameter dictionary built
// from the device description. Its rules take a parameter each (the first that claims it), and its restart only clears
// the device's errors.
#pragma once

#include "exportimport/engine/ParameterDevice.h"

class CSorivParameterDevice : public CParameterDevice
{
public:
    CSorivParameterDevice();

    // A new Soriv device without wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    // Clears the device errors only, without error output; the device is not restarted (1).
    int Reset() override;
    int CreateParameterExceptions() override;
    int ReportParameterError(int kind, CParameterEntry* entry, uint32_t code) override;
    // Asks the rules in list order until the first claims the parameter.
    int CollectParameter(CParameterEntry* entry) override;
};
