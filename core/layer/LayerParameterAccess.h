// CLayerParameterAccess: one of the four operations on a named setting of a handle (set or get,
// as a value or as text), as the handle registries carry it either to the gateway of their own
// layer or down to the manager of a lower layer. It refers to the name, value and destination it
// was made with, so it lives no longer than the call that made it.
#pragma once

#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/text/StdStr.h"

#include <cstdint>

class CGateway;
class CLayerManagerBase;

class CLayerParameterAccess
{
public:
    enum class EKind
    {
        SetValue,
        SetText,
        GetValue,
        GetText,
    };

    static CLayerParameterAccess SetValue(const CStdStr& name, const void* data, uint32_t size);
    static CLayerParameterAccess SetText(const CStdStr& name, const CStdStr& text);
    static CLayerParameterAccess GetValue(const CStdStr& name, void* buffer, uint32_t size);
    static CLayerParameterAccess GetText(const CStdStr& name, CStdStr* text);

    EKind GetKind() const { return m_kind; }
    bool IsRead() const { return m_kind == EKind::GetValue || m_kind == EKind::GetText; }

    // The setting of the gateway; a missing gateway or a refusal (no setting of the name, a size
    // that does not fit, no text to read into) reports the code with the stamp given.
    bool ApplyTo(CGateway* gateway, const CErrorHandling* errorHandling, uint32_t refusedCode,
                 CErrorInfo* errorInfo) const;
    // The same operation on the manager of a lower layer, which reports its own errors.
    bool ApplyTo(CLayerManagerBase& manager, int layer, uint32_t handle, CErrorInfo* errorInfo) const;

private:
    CLayerParameterAccess(EKind kind, const CStdStr& name) : m_kind(kind), m_name(name) {}

    EKind m_kind;
    const CStdStr& m_name;
    const void* m_data = nullptr;
    void* m_buffer = nullptr;
    uint32_t m_size = 0;
    const CStdStr* m_text = nullptr;
    CStdStr* m_textOut = nullptr;
};
