/*
 * Links event sources and sinks through two mirrored lists of plain pointers. Advise and Unadvise
 * run under the source's lock and change the sink's list through AddSource and RemoveSource, which
 * take the sink's own mutex inside it. Either destructor takes the dying object out of the lists
 * at the other end.
 */
#include "core/platform/EventsSourceBase.h"

#include <algorithm>

// The sources hold the original's address, so its list is not copied.
CIEventsBase::CIEventsBase(const CIEventsBase& /*other*/)
{
}

CIEventsBase& CIEventsBase::operator=(const CIEventsBase& /*other*/)
{
    // The assigned-to sink keeps its own connections.
    return *this;
}

CIEventsBase::~CIEventsBase()
{
    // Walks a copy, since Unadvise calls back into RemoveSource, which locks the mutex and shrinks
    // the list.
    for (CEventsSourceBase* source : GetSources())
    {
        source->Unadvise(this);
    }
}

bool CIEventsBase::AddSource(CEventsSourceBase* source)
{
    std::lock_guard<std::mutex> lock(m_sourcesMutex);
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
    {
        m_sources.push_back(source);
    }
    return true;
}

bool CIEventsBase::RemoveSource(CEventsSourceBase* source)
{
    std::lock_guard<std::mutex> lock(m_sourcesMutex);
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
    return true;
}

std::vector<CEventsSourceBase*> CIEventsBase::GetSources() const
{
    std::lock_guard<std::mutex> lock(m_sourcesMutex);
    return m_sources;
}

CEventsSourceBase::CSinkListGuard::CSinkListGuard(CEventsSourceBase& source)
    : m_lock(source.m_lock),
      m_taken(!m_lock.IsLockedBy(0) && m_lock.Lock())
{
}

CEventsSourceBase::CSinkListGuard::~CSinkListGuard()
{
    if (m_taken)
    {
        m_lock.Unlock();
    }
}

CEventsSourceBase::~CEventsSourceBase()
{
    CSinkListGuard guard(*this);
    for (CIEventsBase* sink : m_sinks)
    {
        if (!sink->RemoveSource(this))
        {
            break;
        }
    }
    m_sinks.clear();
}

bool CEventsSourceBase::Advise(CIEventsBase* sink)
{
    if (!sink)
    {
        return false;
    }
    CSinkListGuard guard(*this);
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
    {
        sink->AddSource(this);
        m_sinks.push_back(sink);
    }
    return true;
}

bool CEventsSourceBase::Unadvise(CIEventsBase* sink)
{
    if (!sink)
    {
        return false;
    }
    CSinkListGuard guard(*this);
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end())
    {
        sink->RemoveSource(this);
        m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
    }
    // A sink that was not advised also gets true.
    return true;
}

std::vector<CIEventsBase*> CEventsSourceBase::GetSinks()
{
    CSinkListGuard guard(*this);
    return m_sinks;
}
