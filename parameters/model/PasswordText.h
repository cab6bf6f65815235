// CPasswordText: a password from a device description (user levels, CTO configurations). It is
// kept unchanged but never shown: every text form and stream output is "****". Only Reveal gives
// the stored characters, for the one place that must compare them.
#pragma once

#include "core/text/StdStr.h"

#include <ostream>

class CPasswordText
{
public:
    static constexpr const char* kMasked = "****";

    CPasswordText() = default;
    explicit CPasswordText(CStdStr text) : m_text(std::move(text)) {}

    bool IsEmpty() const { return m_text.empty(); }
    CStdStr GetDisplayText() const { return kMasked; }
    const CStdStr& Reveal() const { return m_text; }
    bool operator==(const CPasswordText& other) const { return m_text == other.m_text; }

private:
    CStdStr m_text;
};

inline std::ostream& operator<<(std::ostream& stream, const CPasswordText&)
{
    return stream << CPasswordText::kMasked;
}

// What test frameworks print for a password.
inline void PrintTo(const CPasswordText&, std::ostream* stream)
{
    *stream << CPasswordText::kMasked;
}
