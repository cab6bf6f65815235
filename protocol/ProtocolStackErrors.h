// The error codes that the protocol stack manager, its handle registry and the protocol stacks
// report themselves (the texts belong to the codes), and the helper that stamps them.
#pragma once

#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"

#include <cstdint>

namespace ProtocolStackError
{
constexpr uint32_t kInternal = 0x10000001;
constexpr uint32_t kNullPointer = 0x10000002;
constexpr uint32_t kHandleNotValid = 0x10000003;
constexpr uint32_t kBadProtocolStackName = 0x10000006;
constexpr uint32_t kBadInterfaceName = 0x10000007;
constexpr uint32_t kBadPortName = 0x10000008;
constexpr uint32_t kBadParameter = 0x1000000C;
}

// Sets the code into the error info, when one is given, with the owner's stamp (no producer when
// the owner has none).
inline void SetProtocolStackError(const CErrorHandling* errorHandling, uint32_t code, CErrorInfo* errorInfo)
{
    CErrorHandling::SetOwnerError(errorHandling, code, errorInfo);
}
