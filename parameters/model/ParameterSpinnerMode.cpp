/*
 * Maps the four mode texts to the numbers 0 to 3 and archives that number with the factor and the
 * two deltas.
 */
#include "parameters/model/ParameterSpinnerMode.h"

#include "core/archive/Archive.h"

CParameterSpinnerMode* CParameterSpinnerMode::Clone() const
{
    return new CParameterSpinnerMode(*this);
}

bool CParameterSpinnerMode::SetMode(const CStdStr& modeText, double factor, int32_t delta, int32_t minDelta)
{
    // The position in this table is the stored mode, so "factor" gives 2; reordering the texts
    // would change the meaning of archived numbers.
    static const char* const kModes[] = {"delta", "deltaDecimalWhenPressed", "factor", "factorWhenPressed"};
    for (int32_t mode = 0; mode < 4; ++mode)
    {
        if (modeText == kModes[mode])
        {
            m_mode = mode;
            m_factor = factor;
            m_delta = delta;
            m_minDelta = minDelta;
            return true;
        }
    }
    return false;
}

void CParameterSpinnerMode::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << m_mode << m_factor << m_delta << m_minDelta;
        return;
    }
    try
    {
        // A failure part way leaves some fields already overwritten, so the handler restores the
        // defaults before it rethrows.
        archive >> m_mode >> m_factor >> m_delta >> m_minDelta;
    }
    catch (...)
    {
        *this = CParameterSpinnerMode();
        throw;
    }
}
