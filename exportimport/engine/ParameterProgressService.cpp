/*
 * Keeps one process-wide pointer to the progress dialog's service in an atomic, so that setting
 * and reading it from different threads needs no lock.
 */
#include "exportimport/engine/ParameterProgressService.h"

#include <atomic>

namespace
{
std::atomic<CParameterProgressService*> g_service{nullptr};
}

CParameterProgressService::~CParameterProgressService() = default;

CParameterProgressService* SetParameterProgressService(CParameterProgressService* service)
{
    // The swap is one atomic step, so the pointer given back is exactly the one replaced and can
    // be put back later.
    return g_service.exchange(service);
}

CParameterProgressService* GetParameterProgressService()
{
    return g_service.load();
}
