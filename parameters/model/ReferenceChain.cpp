/*
 * Keeps the uniqueIDs of the links being followed on this thread as a stack: an allowed object
 * pushes its own on construction and pops on destruction.
 */
#include "parameters/model/ReferenceChain.h"

#include "core/log/Log.h"

#include <algorithm>
#include <vector>

namespace
{
thread_local std::vector<CStdStr> t_chain;

void LogRefusal(const CStdStr& uniqueID, bool cycle)
{
    CStdStr text = cycle ? "Parameter reference cycle: " : "Parameter reference chain too long: ";
    for (const CStdStr& link : t_chain)
    {
        text += link + " -> ";
    }
    text += uniqueID;
    Log(LogTypeError, CUserDefinedMessageLevel("Parameters"), text);
}
}

CReferenceChain::CReferenceChain(const CStdStr& uniqueID)
{
    const bool cycle = std::find(t_chain.begin(), t_chain.end(), uniqueID) != t_chain.end();
    m_allowed = !cycle && t_chain.size() < static_cast<size_t>(kMaxLinks);
    if (!m_allowed)
    {
        LogRefusal(uniqueID, cycle);
        return;
    }
    t_chain.push_back(uniqueID);
}

CReferenceChain::~CReferenceChain()
{
    if (m_allowed)
    {
        // Removes the newest entry without comparing uniqueIDs, so objects must end in reverse
        // order of creation, as scoped locals do.
        t_chain.pop_back();
    }
}
