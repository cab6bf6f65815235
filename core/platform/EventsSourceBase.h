// CEventsSourceBase and CIEventsBase: the two ends of an event connection. A source keeps the
// sinks advised to it, in the order of advising; each sink keeps the sources it is advised to.
// Advise and Unadvise keep both lists mirrored. Neither end owns the other: a source that is
// destroyed takes itself out of its sinks' lists, and a sink that is destroyed unadvises
// itself from its sources. A source and its sinks must not be destroyed at the same time on
// different threads.
#pragma once

#include "core/platform/DvxCriticalSectionEx.h"

#include <mutex>
#include <vector>

class CEventsSourceBase;

class CIEventsBase
{
public:
    CIEventsBase() = default;
    // A copy is advised to nothing.
    CIEventsBase(const CIEventsBase&);
    CIEventsBase& operator=(const CIEventsBase&);
    virtual ~CIEventsBase();

    // Appends the source unless it is there already.
    bool AddSource(CEventsSourceBase* source);
    // Removes every occurrence of the source, also when there is none; true.
    bool RemoveSource(CEventsSourceBase* source);
    std::vector<CEventsSourceBase*> GetSources() const;

private:
    // A sink may be advised to several sources from several threads at once.
    mutable std::mutex m_sourcesMutex;
    std::vector<CEventsSourceBase*> m_sources;
};

class CEventsSourceBase
{
public:
    CEventsSourceBase() = default;
    CEventsSourceBase(const CEventsSourceBase&) = delete;
    CEventsSourceBase& operator=(const CEventsSourceBase&) = delete;
    virtual ~CEventsSourceBase();

    // Appends the sink (once) and adds this source to the sink's list; false without a sink.
    virtual bool Advise(CIEventsBase* sink);
    // Takes every occurrence of the sink out and this source out of the sink's list; false
    // without a sink.
    virtual bool Unadvise(CIEventsBase* sink);
    std::vector<CIEventsBase*> GetSinks();

    // Holds the source's lock for the calling thread while it lives, unless the calling thread
    // holds it already (a sink that advises or unadvises from inside an event, or a change that
    // is stored and fired under one hold), so that the inner release does not end the outer
    // hold.
    class CSinkListGuard
    {
    public:
        explicit CSinkListGuard(CEventsSourceBase& source);
        CSinkListGuard(const CSinkListGuard&) = delete;
        CSinkListGuard& operator=(const CSinkListGuard&) = delete;
        ~CSinkListGuard();

    private:
        CDvxCriticalSectionEx& m_lock;
        bool m_taken;
    };

protected:
    // Read and changed only under a CSinkListGuard. Events are fired by index, so that a
    // sink may unadvise itself or others while they are fired.
    std::vector<CIEventsBase*> m_sinks;

private:
    CDvxCriticalSectionEx m_lock;
};
