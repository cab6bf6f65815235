// CDvxCriticalSection: a plain process-local lock, re-entrant for the thread that holds it.
// Used directly wherever a plain lock is needed, also as a static process-wide object.
#pragma once

#include "core/platform/DvxSyncObject.h"

#include <mutex>

class CDvxCriticalSection : public CDvxSyncObject
{
public:
    // Waits as long as needed; the time-out is ignored. Always true.
    bool Lock(uint32_t timeout = kDvxInfinite) override;
    bool Unlock() override;

private:
    std::recursive_mutex m_mutex;
};
