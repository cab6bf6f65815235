// The error codes that the protocol stack manager, its handle registry and the protocol stacks
// report themselves (the texts belong to the codes), and the helper that stamps them.
#pragma once

#include "core/error/ErrorCodes.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"

#include <cstdint>

// Older names of the codes, kept while files still use them; new code names ErrorCode directly.
namespace ProtocolStackError
{
constexpr uint32_t kInternal = ErrorCode::kInternal;
constexpr uint32_t kNullPointer = ErrorCode::kNullPointer;
constexpr uint32_t kHandleNotValid = ErrorCode::kHandleNotValid;
constexpr uint32_t kBadProtocolStackName = ErrorCode::kBadProtocolStackName;
constexpr uint32_t kBadInterfaceName = ErrorCode::kBadInterfaceName;
constexpr uint32_t kBadPortName = ErrorCode::kBadPortName;
constexpr uint32_t kBadParameter = ErrorCode::kBadParameter;
}

// Sets the code into the error info, when one is given, with the owner's stamp (no producer when
// the owner has none).
inline void SetProtocolStackError(const CErrorHandling* errorHandling, uint32_t code, CErrorInfo* errorInfo)
{
    CErrorHandling::SetOwnerError(errorHandling, code, errorInfo);
}
