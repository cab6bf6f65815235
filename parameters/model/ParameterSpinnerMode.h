// CParameterSpinnerMode: the stepping settings of a value in a user interface (the description's
// spinnerMode): a mode, a factor, a delta and a smallest delta.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CArchive;

class CParameterSpinnerMode
{
public:
    // The factor when none is given: 0.01 in single precision.
    static constexpr double kDefaultFactor = static_cast<double>(0.01f);

    CParameterSpinnerMode() = default;
    virtual ~CParameterSpinnerMode() = default;
    virtual CParameterSpinnerMode* Clone() const;

    // modeText "delta", "deltaDecimalWhenPressed", "factor" or "factorWhenPressed" (exact);
    // any other text changes nothing.
    bool SetMode(const CStdStr& modeText, double factor, int32_t delta, int32_t minDelta);
    void Serialize(CArchive& archive);

    int32_t GetMode() const { return m_mode; }
    double GetFactor() const { return m_factor; }
    int32_t GetDelta() const { return m_delta; }
    int32_t GetMinDelta() const { return m_minDelta; }

private:
    int32_t m_mode = 0;
    double m_factor = kDefaultFactor;
    int32_t m_delta = 1;
    int32_t m_minDelta = 1;
};
