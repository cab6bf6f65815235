/*
 * Gives a gateway its error stamp, its settings and its command lock, along with base answers for
 * the virtual calls. The constructor creates all three parts, but the Delete calls can drop each
 * of them, so the methods that use a part check for it first. LockWithin polls the lock and calls
 * SetLayerParameterStack only once it is held. GetNodeId and GetPortNumber stand outside the class
 * and share one look-up, which asks the command first and then the layer below.
 */
#include "core/gateway/Gateway.h"

#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "core/platform/DvxClock.h"
#include "core/platform/DvxCurrentIds.h"

#include <algorithm>
#include <optional>

namespace
{
// How often a bounded wait for the lock looks again.
constexpr uint32_t kLockLookMilliseconds = 1;

// Whether the settings had the value; 0x1000000C "Bad parameter" in the error info when not.
bool AnswerSetting(bool found, CErrorInfo* errorInfo)
{
    if (!found && errorInfo != nullptr)
    {
        errorInfo->SetError(ErrorCode::kBadParameter);
    }
    return found;
}

// With neither a command nor a lower layer to ask, it answers false and leaves the error info
// alone.
bool GetDeviceLayerByte(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                        const char* name, uint8_t& value, CErrorInfo* errorInfo)
{
    if (command == nullptr && lowerLayer == nullptr)
    {
        return false;
    }
    // A failed look in the command may leave an error behind, which must not survive when the
    // layer below has the value. The caller's error info is therefore saved here and put back on
    // that path; when both looks fail, it is not restored.
    const CErrorInfo before = errorInfo != nullptr ? *errorInfo : CErrorInfo();
    if (command != nullptr && command->GetLayerParameter(Layer::Device, name, &value, 1, errorInfo))
    {
        return true;
    }
    if (lowerLayer == nullptr ||
        !lowerLayer->GetLayerParameter(Layer::Device, lowerLayerHandle, name, &value, 1, errorInfo))
    {
        return false;
    }
    if (errorInfo != nullptr)
    {
        errorInfo->Assign(before);
    }
    return true;
}
}

CGateway::CGateway()
    : m_errorHandling(std::make_unique<CErrorHandling>()),
      m_parameterSet(std::make_unique<CParameterSet>()),
      m_lock(std::make_unique<CDvxCriticalSectionEx>())
{
}

CGateway::~CGateway() = default;

std::unique_ptr<CGateway> CGateway::Clone() const
{
    return nullptr;
}

int CGateway::ProcessCommand(CCommandRoot*, CLayerManagerBase*, uint32_t, uintptr_t)
{
    return 1;
}

bool CGateway::SetMode(int mode)
{
    m_mode = mode;
    return true;
}

bool CGateway::InitErrorHandling()
{
    // The new error handling has no producer, so errors set through it carry none until
    // SetProducer is called again.
    m_errorHandling = std::make_unique<CErrorHandling>();
    return true;
}

bool CGateway::InitParameterSet()
{
    m_parameterSet = std::make_unique<CParameterSet>();
    return true;
}

bool CGateway::InitLock()
{
    // Unlike the error stamp and the settings, an existing lock is kept, since replacing it would
    // lose any hold on it.
    if (m_lock)
    {
        return false;
    }
    m_lock = std::make_unique<CDvxCriticalSectionEx>();
    return true;
}

bool CGateway::DeleteErrorHandling()
{
    m_errorHandling.reset();
    return true;
}

bool CGateway::DeleteParameterSet()
{
    m_parameterSet.reset();
    return true;
}

bool CGateway::DeleteLock()
{
    if (!m_lock)
    {
        return false;
    }
    m_lock.reset();
    return true;
}

int CGateway::SetLayerParameterStack(CCommandRoot*)
{
    return 1;
}

bool CGateway::LockWithin(CCommandRoot* command, uint32_t timeout, CFunctionRef<bool()> mayTake)
{
    if (command == nullptr || !m_lock)
    {
        return false;
    }
    const uint32_t owner = StackLockOwner(*command);
    // The clock only for a lock that is not free at once.
    std::optional<uint32_t> start;
    for (;;)
    {
        // The order matters: mayTake runs even when the lock then turns out to be taken, and its
        // false answer skips the attempt.
        if (mayTake() && m_lock->TryLockForOwner(owner))
        {
            // Done under the lock, because the pre-built commands that receive the parameters
            // belong to the gateway and not to one caller.
            SetLayerParameterStack(command);
            return true;
        }
        // The time starts after the first failed look, so a time-out of 0 still gets exactly one
        // look.
        if (!start)
        {
            start = CDvxClock::GetTickCount();
        }
        const uint32_t elapsed = CDvxClock::TicksSince(*start);
        if (elapsed >= timeout)
        {
            return false;
        }
        // Elapsed is below the time-out here, so the subtraction cannot wrap and the sleep is not
        // zero.
        CDvxClock::Sleep(std::min(kLockLookMilliseconds, timeout - elapsed));
    }
}

uint32_t CGateway::LockOwnerOf(const CCommandRoot& command)
{
    // An id of 0 stands for no owner of its own, as for a command without a stack, so the thread
    // id takes its place.
    const uint32_t owner = StackLockOwner(command);
    return owner != 0 ? owner : DvxGetCurrentThreadId();
}

bool CGateway::SetParameterValue(const CStdStr& name, const void* data, uint32_t size)
{
    return m_parameterSet && m_parameterSet->SetValue(name, data, size);
}

bool CGateway::SetParameterText(const CStdStr& name, const CStdStr& text)
{
    return m_parameterSet && m_parameterSet->SetValueText(name, text);
}

bool CGateway::GetParameterValue(const CStdStr& name, void* buffer, uint32_t size, CErrorInfo* errorInfo) const
{
    // Without settings the answer is false and the error info stays untouched, as AnswerSetting is
    // not reached; a failed look-up does set the error.
    return m_parameterSet && AnswerSetting(m_parameterSet->GetValue(name, buffer, size), errorInfo);
}

bool CGateway::GetParameterValue(const CSettingLookup& setting, void* buffer, uint32_t size,
                                 CErrorInfo* errorInfo) const
{
    return m_parameterSet && AnswerSetting(setting.GetValue(*m_parameterSet, buffer, size), errorInfo);
}

bool CGateway::GetParameterText(const CStdStr& name, CStdStr& text) const
{
    return m_parameterSet && m_parameterSet->GetValueText(name, text);
}

bool CGateway::AddParameterText(const CStdStr& name, const CStdStr& text)
{
    return m_parameterSet && m_parameterSet->AddTextEntry(name, text);
}

bool CGateway::GetProducerName(CStdStr& name) const
{
    // Error handling may exist without a stamp, as right after InitErrorHandling, so both are
    // checked before the name is read.
    if (!m_errorHandling || m_errorHandling->GetProducer() == nullptr)
    {
        return false;
    }
    name = m_errorHandling->GetProducer()->GetProducerName();
    return true;
}

bool GetNodeId(CGateway*, CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
               uint8_t& nodeId, CErrorInfo* errorInfo)
{
    return GetDeviceLayerByte(command, lowerLayer, lowerLayerHandle, "NodeId", nodeId, errorInfo);
}

bool GetPortNumber(CGateway*, CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                   uint8_t& portNumber, CErrorInfo* errorInfo)
{
    return GetDeviceLayerByte(command, lowerLayer, lowerLayerHandle, "PortNumber", portNumber, errorInfo);
}

void CGateway::SetGatewayError(uint32_t code, CErrorInfo* errorInfo) const
{
    if (errorInfo == nullptr)
    {
        return;
    }
    // After DeleteErrorHandling the code still reaches the caller, only without a producer.
    if (m_errorHandling)
    {
        m_errorHandling->SetError(code, errorInfo);
    }
    else
    {
        errorInfo->SetError(code);
    }
}
