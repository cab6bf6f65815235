// The helpers that set the errors of the interface layer and its port and gateway bases (the
// texts belong to the codes of core/error/ErrorCodes.h) and stamp its objects as producers.
#pragma once

#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"

#include <cstdint>
#include <memory>

// Sets the code into the error info, when one is given, with the owner's stamp (no producer when
// the owner has no error handling).
void SetInterfaceError(const CErrorHandling* errorHandling, uint32_t code, CErrorInfo* errorInfo);
// Gives the owner an error handling when it has none and stamps it with a producer of the layer
// and the name.
void StampProducer(std::unique_ptr<CErrorHandling>& errorHandling, int layer, const char* producerName);
