/*
 * Results live in the thread's outermost scope, found through a thread-local pointer, and go when
 * it ends.
 */
#include "core/platform/DvxScanScope.h"

#include "core/log/Log.h"

#include <atomic>

namespace
{
// The outermost scope of the thread, and its number.
thread_local CDvxScanScope* t_scope = nullptr;
thread_local uint64_t t_scopeId = 0;

std::atomic<uint64_t> g_lastScopeId{0};
}

CDvxScanScope::CDvxScanScope()
    : m_outermost(t_scope == nullptr && !IsAnyProcessLogEnabled())
{
    if (m_outermost)
    {
        t_scope = this;
        // The increment comes first, so ids start at 1 and 0 stays free for no scope.
        t_scopeId = ++g_lastScopeId;
    }
}

CDvxScanScope::~CDvxScanScope()
{
    if (m_outermost)
    {
        t_scope = nullptr;
        t_scopeId = 0;
    }
}

uint64_t CDvxScanScope::CurrentId()
{
    return t_scopeId;
}

// Needs a live scope, as t_scope is not checked; Scan tests CurrentId first.
std::shared_ptr<const void> CDvxScanScope::Find(const std::string& key)
{
    const auto found = t_scope->m_results.find(key);
    return found == t_scope->m_results.end() ? nullptr : found->second;
}

void CDvxScanScope::Keep(const std::string& key, std::shared_ptr<const void> result)
{
    t_scope->m_results[key] = std::move(result);
}
