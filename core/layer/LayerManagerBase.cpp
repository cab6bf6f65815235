/*
 * Supplies the neutral behaviour that a layer manager inherits until it overrides an operation:
 * most defaults refuse with false and leave their outputs and error info untouched. The working
 * part is the error stamp, which is created on construction and passed on by SetError and
 * GetHandleFailures.
 */
#include "core/layer/LayerManagerBase.h"

#include "core/error/ErrorCodes.h"
#include "core/registry/HandleRegistrationList.h"

const uint32_t CLayerManagerBase::kInternalError = ErrorCode::kInternal;

CLayerManagerBase::CLayerManagerBase()
{
    // Virtual calls in a constructor do not reach a derived class, so a manager with its own stamp
    // has to set it up in its own constructor.
    CLayerManagerBase::InitErrorHandling();
}

CLayerManagerBase::CLayerManagerBase(int32_t instanceKey)
    : m_instanceKey(instanceKey)
{
    CLayerManagerBase::InitErrorHandling();
}

CLayerManagerBase::~CLayerManagerBase() = default;

void CLayerManagerBase::SetJournal(CCommandJournal*)
{
}

bool CLayerManagerBase::SetHandleJournal(uint32_t, CCommandJournal*)
{
    return false;
}

void CLayerManagerBase::ResetJournal()
{
}

bool CLayerManagerBase::ResetHandleJournal(uint32_t)
{
    return false;
}

bool CLayerManagerBase::ExecuteCommand(CCommandRoot*, uint32_t, uintptr_t)
{
    return false;
}

bool CLayerManagerBase::GetCommandInfo(uint32_t, int, CStdStr*)
{
    return false;
}

bool CLayerManagerBase::SetGatewayLockingMode(uint32_t, int)
{
    return true;
}

bool CLayerManagerBase::InitErrorHandling()
{
    // The previous stamp is destroyed here, so pointers obtained earlier from GetErrorHandling or
    // GetHandleFailures become invalid.
    m_errorHandling = std::make_unique<CErrorHandling>();
    return true;
}

bool CLayerManagerBase::DeleteErrorHandling()
{
    // From here until the next InitErrorHandling, GetErrorHandling answers null and SetError
    // passes a null stamp.
    m_errorHandling.reset();
    return true;
}

bool CLayerManagerBase::SetLayerParameterText(int, uint32_t, const CStdStr&, const CStdStr&, CErrorInfo*)
{
    return false;
}

bool CLayerManagerBase::SetLayerParameter(int, uint32_t, const CStdStr&, const void*, uint32_t, CErrorInfo*)
{
    return false;
}

bool CLayerManagerBase::GetLayerParameterText(int, uint32_t, const CStdStr&, CStdStr*, CErrorInfo*)
{
    return false;
}

bool CLayerManagerBase::GetLayerParameter(int, uint32_t, const CStdStr&, void*, uint32_t, CErrorInfo*)
{
    return false;
}

bool CLayerManagerBase::GetLayerManager(uint32_t, int, CLayerManagerBase**, uint32_t*)
{
    return false;
}

void CLayerManagerBase::SetError(uint32_t code, CErrorInfo* errorInfo) const
{
    CErrorHandling::SetOwnerError(m_errorHandling.get(), code, errorInfo);
}

SHandleFailures CLayerManagerBase::GetHandleFailures(CErrorInfo* errorInfo, uint32_t notLocked) const
{
    // notLocked fills two fields, so a lock that cannot be had and an entry that lost its handle
    // report the same code.
    return {ErrorCode::kHandleNotValid, notLocked, notLocked, m_errorHandling.get(), errorInfo};
}

bool CLayerManagerBase::GetOwnLayerManager(uint32_t handle, CLayerManagerBase** manager, uint32_t* managerHandle)
{
    // Either output may be null when the caller needs just the other. The handle is handed back
    // without a check that it is registered.
    if (manager != nullptr)
    {
        *manager = this;
    }
    if (managerHandle != nullptr)
    {
        *managerHandle = handle;
    }
    return true;
}
