// The error codes that the interface layer and its port and gateway bases report (the texts
// belong to the codes and are looked up when an error is set), and the stamping helpers of its
// objects.
#pragma once

#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"

#include <cstdint>
#include <memory>

namespace InterfaceError
{
constexpr uint32_t kInternal = 0x10000001;
constexpr uint32_t kNullPointer = 0x10000002;
constexpr uint32_t kHandleNotValid = 0x10000003;
constexpr uint32_t kBadInterfaceName = 0x10000007;
constexpr uint32_t kBadPortName = 0x10000008;
constexpr uint32_t kBadParameter = 0x1000000C;
constexpr uint32_t kFunctionNotSupported = 0x10000010;
constexpr uint32_t kClosingInterface = 0x20000002;
constexpr uint32_t kOpeningPort = 0x20000004;
constexpr uint32_t kClosingPort = 0x20000005;
constexpr uint32_t kPortNotOpen = 0x20000006;
constexpr uint32_t kResettingPort = 0x20000007;
constexpr uint32_t kConfiguringPortSettings = 0x20000008;
constexpr uint32_t kConfiguringPortMode = 0x20000009;
constexpr uint32_t kGettingPortSettings = 0x2000000A;
}

// Sets the code into the error info, when one is given, with the owner's stamp (no producer when
// the owner has no error handling).
void SetInterfaceError(const CErrorHandling* errorHandling, uint32_t code, CErrorInfo* errorInfo);
// Gives the owner an error handling when it has none and stamps it with a producer of the layer
// and the name.
void StampProducer(std::unique_ptr<CErrorHandling>& errorHandling, int layer, const char* producerName);
