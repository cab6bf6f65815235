/*
 * Tests a request time-out against the accepted range and reports a refusal through the log and an
 * optional error object.
 */
#include "api/ProtocolStackSettings.h"

#include "core/error/ErrorCodes.h"
#include "core/error/ErrorInfo.h"
#include "core/log/Log.h"
#include "protocol/ProtocolStackManager.h"

CProtocolStackSettings::~CProtocolStackSettings() = default;

bool CProtocolStackSettings::CheckTimeout(uint64_t timeout, CErrorInfo* errorInfo)
{
    // The test runs on the full 64 bits: 4294967297 is refused here, whereas narrowed to 32 bits
    // it would pass as 1.
    if (timeout != 0 && timeout <= CProtocolStackManager::kMaxTimeout)
    {
        return true;
    }
    Log(LogTypeError, CUserDefinedMessageLevel("Exports"),
        CStdStr().Format("A time-out of %llu ms is refused: a request waits 1 to %u ms for its answer",
                         static_cast<unsigned long long>(timeout), CProtocolStackManager::kMaxTimeout));
    if (errorInfo != nullptr)
    {
        errorInfo->SetError(ErrorCode::kBadParameter);
    }
    return false;
}
