/*
 * Answers the handle-level queries of a device command set manager from plain members that a test
 * can set beforehand. The handle argument is ignored, so every handle sees the same names and
 * settings. The two settings calls share the layer's recursive mutex.
 */
#include "tests/family_gateways/ScriptedDcsHandle.h"

namespace
{
constexpr uint32_t kSettingsUnreadable = 0x10000003;
}

CScriptedDcsHandle::CScriptedDcsHandle(int32_t instanceKey) : CDeviceCommandSetManager(instanceKey)
{
}

bool CScriptedDcsHandle::GetProtocolStackName(uint32_t, CStdStr* name, CErrorInfo*)
{
    *name = m_stackName;
    return true;
}

bool CScriptedDcsHandle::GetInterfaceName(uint32_t, CStdStr* name, CErrorInfo*)
{
    *name = m_interfaceName;
    return true;
}

bool CScriptedDcsHandle::GetProtocolStackSettings(uint32_t, uint32_t* baudrate, uint32_t* timeout,
                                                  CErrorInfo* errorInfo)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // On this refusal baudrate and timeout stay untouched, and the code is reported only when the
    // caller passed an error info.
    if (!m_settingsReadable)
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(kSettingsUnreadable);
        }
        return false;
    }
    *baudrate = m_baudrate;
    *timeout = m_timeout;
    return true;
}

bool CScriptedDcsHandle::SetProtocolStackSettings(uint32_t, uint32_t baudrate, uint32_t timeout, bool, CErrorInfo*)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Any pair is accepted, and the next successful settings read returns it.
    m_baudrate = baudrate;
    m_timeout = timeout;
    return true;
}

void CScriptedDcsHandle::AdvanceClock()
{
    if (m_clock != nullptr && m_millisecondsPerCommand != 0)
    {
        m_clock->Advance(m_millisecondsPerCommand);
    }
}
