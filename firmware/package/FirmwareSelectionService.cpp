/*
 * Keeps one service pointer for the whole process, atomic because a worker thread may fetch it
 * while another replaces it.
 */
#include "firmware/package/FirmwareSelectionService.h"

#include <atomic>

namespace
{
std::atomic<CFirmwareSelectionService*> g_service{nullptr};
}

CFirmwareSelectionService::~CFirmwareSelectionService() = default;

CFirmwareSelectionService* SetFirmwareSelectionService(CFirmwareSelectionService* service)
{
    return g_service.exchange(service);
}

CFirmwareSelectionService* GetFirmwareSelectionService()
{
    return g_service.load();
}
