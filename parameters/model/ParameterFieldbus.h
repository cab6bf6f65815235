// CParameterFieldbus and CParameterControllerType: one fieldbus or controller restriction of a
// parameter template (a "Fieldbus..." or "Controller..." child with type and restrictions).
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CParameterFieldbus
{
public:
    CParameterFieldbus() = default;
    // notAvailable when restrictions is "NotAvailable" in any case.
    CParameterFieldbus(const CStdStr& type, const CStdStr& restrictions);
    virtual ~CParameterFieldbus() = default;
    virtual CParameterFieldbus* Clone() const;

    // The type text and the not-available flag; serves both classes.
    void CopyFrom(const CParameterFieldbus& other);

    const CStdStr& GetType() const { return m_type; }
    int32_t IsNotAvailable() const { return m_notAvailable; }

private:
    CStdStr m_type;
    int32_t m_notAvailable = 0;
};

class CParameterControllerType : public CParameterFieldbus
{
public:
    using CParameterFieldbus::CParameterFieldbus;
    CParameterControllerType* Clone() const override;
};
