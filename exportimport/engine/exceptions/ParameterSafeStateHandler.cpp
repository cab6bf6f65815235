/*
 * Provides the neutral defaults for the download checks and the shared warning question. The three
 * checks ignore their arguments, so a family gets real checks only by overriding them.
 */
#include "exportimport/engine/exceptions/ParameterSafeStateHandler.h"

#include "core/platform/MessageService.h"

namespace
{
constexpr int kWarningKind = 1;
constexpr const char* kEnableText = "Actual status of digital inputs will force the controller to <Enable> state.";
constexpr const char* kWarningTitle = "Warning";
} // namespace

CParameterSafeStateHandler::CParameterSafeStateHandler(CParameterDevice* device) : m_device(device)
{
}

CParameterSafeStateHandler::~CParameterSafeStateHandler() = default;

int CParameterSafeStateHandler::CheckBeforeDownload(CObjectDictionary*, int&)
{
    // The proceed argument is not set, so the caller's initial value stands.
    return 0;
}

int CParameterSafeStateHandler::PrepareDownload(CParameterDictionary*, int&)
{
    return 0;
}

int CParameterSafeStateHandler::ForceDisableState(CParameterDictionary*, int)
{
    return 0;
}

// Callers supply three texts; the kind, the opening sentence and the title are fixed.
int CParameterSafeStateHandler::AskUser(const char* detailText, const char* noteText, const char* questionText)
{
    // The message service serialises the questions of every thread; this runs on the job's worker.
    return ShowMessage(kWarningKind, kEnableText, detailText, noteText, questionText, kWarningTitle);
}
