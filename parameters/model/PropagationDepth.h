// CPropagationDepth: bounds how deeply one change of a parameter value reaches other parameters
// (an allowed-values set that conforms its owner, a unit refresh that converts and conforms, a
// condition that refreshes the units of the parameter it reads). A step is refused when kMaxDepth
// steps are already under way on this thread; the refusal is logged once per outermost change.
#pragma once

#include "core/text/StdStr.h"

class CPropagationDepth
{
public:
    static constexpr int kMaxDepth = 8;

    // Enters one step of propagation at the parameter named by uniqueID.
    explicit CPropagationDepth(const CStdStr& uniqueID);
    ~CPropagationDepth();
    CPropagationDepth(const CPropagationDepth&) = delete;
    CPropagationDepth& operator=(const CPropagationDepth&) = delete;

    bool IsAllowed() const { return m_allowed; }
    // How many changes were stopped (and logged) on this thread so far.
    static int GetStopCount();

private:
    bool m_allowed;
};
