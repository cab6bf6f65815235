/*
 * Packs one set or get of a named setting into an object that can be passed on without its carrier
 * knowing which operation it is. Each factory fills in just the members its kind uses, and both
 * ApplyTo overloads switch on that kind to read them back. They differ in who reports a failure:
 * the gateway overload records the caller's code itself, the manager overload hands the error info
 * down.
 */
#include "core/layer/LayerParameterAccess.h"

#include "core/gateway/Gateway.h"
#include "core/layer/LayerManagerBase.h"

CLayerParameterAccess CLayerParameterAccess::SetValue(const CStdStr& name, const void* data, uint32_t size)
{
    CLayerParameterAccess access(EKind::SetValue, name);
    access.m_data = data;
    access.m_size = size;
    return access;
}

CLayerParameterAccess CLayerParameterAccess::SetText(const CStdStr& name, const CStdStr& text)
{
    CLayerParameterAccess access(EKind::SetText, name);
    // Only the address is kept: a temporary passed as text is gone after the full expression, so
    // the object has to be applied within it.
    access.m_text = &text;
    return access;
}

CLayerParameterAccess CLayerParameterAccess::GetValue(const CStdStr& name, void* buffer, uint32_t size)
{
    CLayerParameterAccess access(EKind::GetValue, name);
    access.m_buffer = buffer;
    access.m_size = size;
    return access;
}

CLayerParameterAccess CLayerParameterAccess::GetText(const CStdStr& name, CStdStr* text)
{
    CLayerParameterAccess access(EKind::GetText, name);
    access.m_textOut = text;
    return access;
}

bool CLayerParameterAccess::ApplyTo(CGateway* gateway, const CErrorHandling* errorHandling, uint32_t refusedCode,
                                    CErrorInfo* errorInfo) const
{
    bool applied = false;
    if (gateway != nullptr)
    {
        switch (m_kind)
        {
        case EKind::SetValue:
            applied = gateway->SetParameterValue(m_name, m_data, m_size);
            break;
        case EKind::SetText:
            applied = gateway->SetParameterText(m_name, *m_text);
            break;
        case EKind::GetValue:
            applied = gateway->GetParameterValue(m_name, m_buffer, m_size, nullptr);
            break;
        case EKind::GetText:
            // The text is passed on by dereference, so a null destination becomes a refusal before
            // the gateway is reached.
            applied = m_textOut != nullptr && gateway->GetParameterText(m_name, *m_textOut);
            break;
        }
    }
    if (!applied)
    {
        // The gateway calls take no error info, so every cause of failure is recorded here under
        // the one code.
        CErrorHandling::SetOwnerError(errorHandling, refusedCode, errorInfo);
    }
    return applied;
}

bool CLayerParameterAccess::ApplyTo(CLayerManagerBase& manager, int layer, uint32_t handle,
                                    CErrorInfo* errorInfo) const
{
    switch (m_kind)
    {
    case EKind::SetValue:
        return manager.SetLayerParameter(layer, handle, m_name, m_data, m_size, errorInfo);
    case EKind::SetText:
        return manager.SetLayerParameterText(layer, handle, m_name, *m_text, errorInfo);
    case EKind::GetValue:
        return manager.GetLayerParameter(layer, handle, m_name, m_buffer, m_size, errorInfo);
    case EKind::GetText:
        return manager.GetLayerParameterText(layer, handle, m_name, m_textOut, errorInfo);
    }
    // Reached only if the kind is none of the four, which no factory produces; no error info is
    // written then.
    return false;
}
