// CReferenceChain: bounds the chains of value references that reads and writes follow from entry
// to entry. A link is refused when the chain already holds kMaxLinks links or the uniqueID it
// names (a cycle); the refusal is logged once with the uniqueIDs of the chain.
#pragma once

#include "core/text/StdStr.h"

class CReferenceChain
{
public:
    static constexpr int kMaxLinks = 16;

    // Enters the link that names uniqueID for the lifetime of the object.
    explicit CReferenceChain(const CStdStr& uniqueID);
    ~CReferenceChain();
    CReferenceChain(const CReferenceChain&) = delete;
    CReferenceChain& operator=(const CReferenceChain&) = delete;

    bool IsAllowed() const { return m_allowed; }

private:
    bool m_allowed;
};
