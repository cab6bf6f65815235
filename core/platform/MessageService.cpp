/*
 * Keeps the single service pointer and routes each ShowMessage call through it. The pointer is
 * read once per message, so the null test and the call use the same service even if
 * SetMessageService swaps it meanwhile.
 */
#include "core/platform/MessageService.h"

#include <atomic>

namespace
{
std::atomic<CMessageService*> g_service{nullptr};
}

CMessageService::~CMessageService() = default;

CMessageService* SetMessageService(CMessageService* service)
{
    return g_service.exchange(service);
}

int ShowMessage(int kind, CStdStr mainText, CStdStr detailText, CStdStr noteText, CStdStr questionText,
                CStdStr title)
{
    CMessageService* service = g_service.load();
    if (service == nullptr)
    {
        return 0;
    }
    return service->Show({kind, std::move(mainText), std::move(detailText), std::move(noteText),
                          std::move(questionText), std::move(title)});
}
