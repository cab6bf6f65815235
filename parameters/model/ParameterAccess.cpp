/*
 * Turns an access word into its numeric kind by trying the long spellings first and the two-letter
 * ones after them, and copies that kind into newly allocated clones that the caller owns.
 */
#include "parameters/model/ParameterAccess.h"

#include <array>
#include <utility>

namespace
{
using AccessText = std::pair<const char*, int32_t>;
constexpr std::array<AccessText, 5> kDescriptionTexts = {
    {{"const", 1}, {"read", 2}, {"write", 3}, {"readWrite", 4}, {"noAccess", 5}}};
constexpr std::array<AccessText, 3> kShortTexts = {{{"ro", 2}, {"wo", 3}, {"rw", 4}}};

template <size_t N>
bool Match(const std::array<AccessText, N>& table, const CStdStr& text, int32_t* kind)
{
    for (const auto& [name, code] : table)
    {
        if (text == name)
        {
            *kind = code;
            return true;
        }
    }
    return false;
}
}

int CParameterAccess::SetFromText(const CStdStr& text)
{
    // Match writes the kind only on a hit, so without this reset an unknown text would keep the
    // previous kind.
    m_kind = 0;
    return Match(kDescriptionTexts, text, &m_kind) || Match(kShortTexts, text, &m_kind) ? 1 : 0;
}

CParameterAccess* CParameterAccess::Clone() const
{
    auto* clone = new CParameterAccess();
    clone->m_kind = m_kind;
    return clone;
}
