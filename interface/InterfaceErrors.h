// The error codes that the interface layer and its port and gateway bases report (the texts
// belong to the codes and are looked up when an error is set), and the stamping helpers of its
// objects.
#pragma once

#include "core/error/ErrorCodes.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"

#include <cstdint>
#include <memory>

// Older names of the codes, kept while files still use them; new code names ErrorCode directly.
namespace InterfaceError
{
constexpr uint32_t kInternal = ErrorCode::kInternal;
constexpr uint32_t kNullPointer = ErrorCode::kNullPointer;
constexpr uint32_t kHandleNotValid = ErrorCode::kHandleNotValid;
constexpr uint32_t kBadInterfaceName = ErrorCode::kBadInterfaceName;
constexpr uint32_t kBadPortName = ErrorCode::kBadPortName;
constexpr uint32_t kBadParameter = ErrorCode::kBadParameter;
constexpr uint32_t kFunctionNotSupported = ErrorCode::kFunctionNotSupported;
constexpr uint32_t kClosingInterface = ErrorCode::kClosingInterface;
constexpr uint32_t kOpeningPort = ErrorCode::kOpeningPort;
constexpr uint32_t kClosingPort = ErrorCode::kClosingPort;
constexpr uint32_t kPortNotOpen = ErrorCode::kPortNotOpen;
constexpr uint32_t kResettingPort = ErrorCode::kResettingPort;
constexpr uint32_t kConfiguringPortSettings = ErrorCode::kConfiguringPortSettings;
constexpr uint32_t kConfiguringPortMode = ErrorCode::kConfiguringPortMode;
constexpr uint32_t kGettingPortSettings = ErrorCode::kGettingPortSettings;
}

// Sets the code into the error info, when one is given, with the owner's stamp (no producer when
// the owner has no error handling).
void SetInterfaceError(const CErrorHandling* errorHandling, uint32_t code, CErrorInfo* errorInfo);
// Gives the owner an error handling when it has none and stamps it with a producer of the layer
// and the name.
void StampProducer(std::unique_ptr<CErrorHandling>& errorHandling, int layer, const char* producerName);
