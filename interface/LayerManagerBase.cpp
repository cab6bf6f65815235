/*
 * Gives layer managers their error stamp and harmless default answers. Both constructors create
 * the stamp, SetError attaches it to reported codes, and the operations a manager does not
 * override do nothing or return a fixed result.
 */
#include "interface/LayerManagerBase.h"

#include "interface/InterfaceErrors.h"

CLayerManagerBase::CLayerManagerBase()
{
    // Named with its class because a constructor cannot reach a derived override; a manager with
    // its own stamp has to set it in its own constructor.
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

bool CLayerManagerBase::SetJournal(uint32_t, CCommandJournal*)
{
    // False tells the caller that no object took the journal, whereas the overload for the whole
    // manager has no result to give.
    return false;
}

void CLayerManagerBase::ResetJournal()
{
}

bool CLayerManagerBase::ResetJournal(uint32_t)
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

bool CLayerManagerBase::SetMode(uint32_t, int)
{
    // Differs from the other defaults: a manager without modes accepts the request, so a mode
    // change does not fail because of it.
    return true;
}

bool CLayerManagerBase::InitErrorHandling()
{
    // Assigning frees the previous stamp, so pointers from GetErrorHandling do not survive a
    // second call.
    m_errorHandling = std::make_unique<CErrorHandling>();
    return true;
}

bool CLayerManagerBase::DeleteErrorHandling()
{
    // From here GetErrorHandling returns null, and SetError passes null as the stamp, until
    // InitErrorHandling runs again.
    m_errorHandling.reset();
    return true;
}

bool CLayerManagerBase::SetParameterText(int, uint32_t, const CStdStr&, const CStdStr&, CErrorInfo*)
{
    return false;
}

bool CLayerManagerBase::SetParameterValue(int, uint32_t, const CStdStr&, const void*, uint32_t, CErrorInfo*)
{
    return false;
}

bool CLayerManagerBase::GetParameterText(int, uint32_t, const CStdStr&, CStdStr*, CErrorInfo*)
{
    return false;
}

bool CLayerManagerBase::GetParameterValue(int, uint32_t, const CStdStr&, void*, uint32_t, CErrorInfo*)
{
    return false;
}

bool CLayerManagerBase::GetLayerManager(uint32_t, int, CLayerManagerBase**, uint32_t*)
{
    return false;
}

void CLayerManagerBase::SetError(uint32_t code, CErrorInfo* errorInfo) const
{
    SetInterfaceError(m_errorHandling.get(), code, errorInfo);
}
