/*
 * Sets up the rules and the safe-state handler of a Brel device and restarts it after a download.
 * StoreAndReset is the core: it stores, waits, withdraws the input functions, takes the device out
 * of states 2 and 3 through PrepareReset and then resets it. The order matters, because whatever
 * is changed before the store would be stored with the parameters.
 */
#include "exportimport/engine/devices/BrelParameterDevice.h"

#include "core/platform/DvxClock.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/exceptions/BrelCommunicationParameterException.h"
#include "exportimport/engine/exceptions/BrelInputOutputParameterException.h"
#include "exportimport/engine/exceptions/BrelModesOfOperationParameterException.h"
#include "exportimport/engine/exceptions/BrelMotorSensorParameterException.h"
#include "exportimport/engine/exceptions/BrelParameterSafeStateHandler.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"

CBrelParameterDevice::CBrelParameterDevice()
    : m_safeStateHandler(std::make_unique<CBrelParameterSafeStateHandler>(this))
{
    // Both calls name the class because virtual dispatch inside a constructor does not reach a
    // derived class; a derived device has to add its own tag and rules in its own constructor.
    CBrelParameterDevice::AddClassTag();
    CBrelParameterDevice::CreateParameterExceptions();
}

CBrelParameterDevice::~CBrelParameterDevice()
{
    m_safeStateHandler.reset();
}

std::unique_ptr<CParameterDevice> CBrelParameterDevice::Clone() const
{
    // The constructor gives the copy its own handler and fresh rules, so only the wrapper and the
    // report are handed over. The handler is tied to its device and must not be shared.
    auto device = std::make_unique<CBrelParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CBrelParameterDevice::AddClassTag()
{
    // The base constructor has put its tag in already, so the text runs from the most derived
    // class to the base: "-CBrelParameterDevice-CCANopenParameterDevice" and so on.
    m_classTags = "-CBrelParameterDevice" + m_classTags;
}

CParameterSafeStateHandler* CBrelParameterDevice::GetSafeStateHandler()
{
    return m_safeStateHandler.get();
}

int CBrelParameterDevice::CreateParameterExceptions()
{
    // Clearing first lets the method be called again without doubling the rules.
    DeleteParameterExceptions();
    AddParameterException(std::make_unique<CPdoParameterException>());
    AddParameterException(std::make_unique<CBrelCommunicationParameterException>());
    AddParameterException(std::make_unique<CBrelMotorSensorParameterException>());
    AddParameterException(std::make_unique<CBrelInputOutputParameterException>());
    AddParameterException(std::make_unique<CBrelModesOfOperationParameterException>());
    return 1;
}

int CBrelParameterDevice::StoreAndReset()
{
    uint32_t code = 0;
    if (m_wrapper == nullptr || !m_wrapper->StoreParameters(&code))
    {
        // Without a wrapper no command has run, so the reported code is 0.
        ReportDeviceError(kDeviceErrorSaving, code);
        return 0;
    }
    CDvxClock::Sleep(kStoreMilliseconds);
    // The stored set keeps the file's functions; only the running device loses them until the
    // reset, so that the power stage stays off while the device restarts.
    m_safeStateHandler->DisableInputFunctions();
    // The result is not used: the reset is tried even when the state could not be read or changed.
    PrepareReset();
    const int reset = m_wrapper->ResetDevice(&code);
    // The errors are cleared whether or not the reset worked. The null keeps this call away from
    // code, which still holds the reset's error for the report below.
    m_wrapper->ClearDeviceErrors(nullptr);
    if (reset)
    {
        return 1;
    }
    ReportDeviceError(kDeviceErrorSaving, code);
    return 0;
}

int CBrelParameterDevice::PrepareReset()
{
    int state = 0;
    uint32_t code = 0;
    if (m_wrapper == nullptr || !m_wrapper->GetDeviceState(state, &code))
    {
        return 0;
    }
    // A device in state 3, for example, is sent to state 1, and the result is that of the command;
    // one in state 0 gets no command and the answer is 1.
    if (state == 2 || state == 3)
    {
        return m_wrapper->SetDeviceState(1, &code);
    }
    return 1;
}
