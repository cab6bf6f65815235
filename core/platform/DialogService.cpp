/*
 * Holds one shared service pointer that is swapped and read atomically and never deleted here.
 */
#include "core/platform/DialogService.h"

#include <atomic>

namespace
{
std::atomic<CDialogService*> g_service{nullptr};
}

CDialogService::~CDialogService() = default;

CDialogService* SetDialogService(CDialogService* service)
{
    return g_service.exchange(service);
}

CDialogService* GetDialogService()
{
    return g_service.load();
}
