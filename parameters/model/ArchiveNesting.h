// CArchiveNesting: bounds how deeply the objects of one archive nest (types in types, values in
// enumeration entries, arguments of math functions), so that a hostile archive cannot exhaust the
// stack. Each loader of a nested object holds one for its lifetime.
#pragma once

#include "core/archive/Archive.h"

class CArchiveNesting
{
public:
    static constexpr int kMaxDepth = 32;

    // Throws CArchiveException (badSchema) when loading goes deeper than kMaxDepth.
    explicit CArchiveNesting(const CArchive& archive);
    ~CArchiveNesting();
    CArchiveNesting(const CArchiveNesting&) = delete;
    CArchiveNesting& operator=(const CArchiveNesting&) = delete;

private:
    bool m_counted;
};
