/*
 * Keeps a list of separately allocated user levels and copies it level by level, returning early
 * on self-copy, which would otherwise empty the source.
 */
#include "parameters/model/UserLevels.h"

void CUserLevels::CopyFrom(const CUserLevels& other)
{
    if (&other == this)
    {
        return;
    }
    RemoveAll();
    for (const auto& level : other.m_levels)
    {
        Append(*level);
    }
}

void CUserLevels::RemoveAll()
{
    m_levels.clear();
}

void CUserLevels::Append(const SUserLevel& level)
{
    m_levels.push_back(std::make_unique<SUserLevel>(level));
}
