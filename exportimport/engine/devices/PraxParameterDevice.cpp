/*
 * Sets up the Prax device around a safe-state handler that is given a pointer back to the device.
 * The device owns the handler, and both are tied to one object: a clone constructs its own handler
 * and starts without wrapper and report.
 */
#include "exportimport/engine/devices/PraxParameterDevice.h"

#include "exportimport/engine/exceptions/PraxParameterSafeStateHandler.h"
#include "exportimport/engine/exceptions/PraxTuningOutputParameterException.h"

CPraxParameterDevice::CPraxParameterDevice()
    : m_safeStateHandler(std::make_unique<CPraxParameterSafeStateHandler>(this))
{
    CPraxParameterDevice::AddClassTag();
    CPraxParameterDevice::CreateParameterExceptions();
}

CPraxParameterDevice::~CPraxParameterDevice()
{
    // The handler goes while the device it points to is still whole. This also needs the handler's
    // full type, which the header only declares.
    m_safeStateHandler.reset();
}

std::unique_ptr<CParameterDevice> CPraxParameterDevice::Clone() const
{
    return std::make_unique<CPraxParameterDevice>();
}

void CPraxParameterDevice::AddClassTag()
{
    m_classTags = "-CPraxParameterDevice" + m_classTags;
}

CParameterSafeStateHandler* CPraxParameterDevice::GetSafeStateHandler()
{
    // The device keeps ownership: the caller must not delete the pointer or use it after the
    // device is gone.
    return m_safeStateHandler.get();
}

int CPraxParameterDevice::CreateParameterExceptions()
{
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CPraxTuningOutputParameterException>());
    return 1;
}

int CPraxParameterDevice::ReportParameterError(int kind, CParameterEntry* entry, uint32_t code)
{
    return ReportParameterEntryError(m_report, m_wrapper, kind, entry, code);
}
