/*
 * Counts the objects being loaded inside one another and refuses the 33rd level.
 */
#include "parameters/model/ArchiveNesting.h"

namespace
{
// Kept per thread, so parallel loads do not add up.
thread_local int t_depth = 0;
}

CArchiveNesting::CArchiveNesting(const CArchive& archive) : m_counted(archive.IsLoading())
{
    if (!m_counted)
    {
        return;
    }
    if (t_depth >= kMaxDepth)
    {
        m_counted = false;
        throw CArchiveException(CArchiveException::badSchema, "objects nested too deeply");
    }
    ++t_depth;
}

CArchiveNesting::~CArchiveNesting()
{
    if (m_counted)
    {
        --t_depth;
    }
}
