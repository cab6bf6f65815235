// CParameterAccess: the access kind of a parameter from its description text: 1 const, 2 read,
// 3 write, 4 readWrite, 5 noAccess (also "ro", "wo", "rw"); 0 unset.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CParameterAccess
{
public:
    CParameterAccess() = default;
    virtual ~CParameterAccess() = default;

    int SetFromText(const CStdStr& text);
    CParameterAccess* Clone() const;

    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }

private:
    int32_t m_kind = 0;
};
