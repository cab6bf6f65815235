// The helper that sets the errors the protocol stack manager, its handle registry and the
// protocol stacks report themselves (codes of core/error/ErrorCodes.h) with the owner's stamp.
#pragma once

#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"

#include <cstdint>

// Sets the code into the error info, when one is given, with the owner's stamp (no producer when
// the owner has none).
inline void SetProtocolStackError(const CErrorHandling* errorHandling, uint32_t code, CErrorInfo* errorInfo)
{
    CErrorHandling::SetOwnerError(errorHandling, code, errorInfo);
}
