/*
 * Counts the propagation steps open on the current thread and refuses one more when eight are
 * open; each object must end on the thread it began on.
 */
#include "parameters/model/PropagationDepth.h"

#include "core/log/Log.h"

namespace
{
thread_local int t_depth = 0;
thread_local bool t_logged = false;
thread_local int t_stops = 0;
}

int CPropagationDepth::GetStopCount()
{
    return t_stops;
}

CPropagationDepth::CPropagationDepth(const CStdStr& uniqueID)
{
    m_allowed = t_depth < kMaxDepth;
    if (!m_allowed)
    {
        if (!t_logged)
        {
            t_logged = true;
            ++t_stops;
            Log(LogTypeWarning, CUserDefinedMessageLevel("Parameters"),
                CStdStr("Parameter change propagation stopped at depth ") + std::to_string(kMaxDepth) + " at " +
                    uniqueID);
        }
        return;
    }
    ++t_depth;
}

CPropagationDepth::~CPropagationDepth()
{
    // A refused object never raised the depth, so it must not lower it.
    if (m_allowed && --t_depth == 0)
    {
        t_logged = false;
    }
}
