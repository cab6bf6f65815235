// The helper that stamps the errors the device command set layer reports itself with the
// owner's producer (the codes are in core/error/ErrorCodes.h).
#pragma once

#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"

#include <cstdint>

// Sets the code into the error info, when one is given, with the owner's stamp (no producer when
// the owner has none).
inline void SetDeviceError(const CErrorHandling* errorHandling, uint32_t code, CErrorInfo* errorInfo)
{
    CErrorHandling::SetOwnerError(errorHandling, code, errorInfo);
}
