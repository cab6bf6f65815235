// CPraxParameterDevice: the parameter device of the Prax family, whose parameters are a parameter dictionary built
// from the device description. It owns the family's safe-state handler and writes the tuning outputs after the other
// parameters.
#pragma once

#include "exportimport/engine/ParameterDevice.h"

class CPraxParameterSafeStateHandler;

class CPraxParameterDevice : public CParameterDevice
{
public:
    CPraxParameterDevice();
    // Deletes the handler before the base parts.
    ~CPraxParameterDevice() override;

    // A new Prax device without wrapper and report.
    std::unique_ptr<CParameterDevice> Clone() const override;
    void AddClassTag() override;
    CParameterSafeStateHandler* GetSafeStateHandler() override;
    int CreateParameterExceptions() override;
    int ReportParameterError(int kind, CParameterEntry* entry, uint32_t code) override;

private:
    std::unique_ptr<CPraxParameterSafeStateHandler> m_safeStateHandler;
};
