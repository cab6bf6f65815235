// Look-ups of the English text of an error code, one per code range. Each answers true and
// writes the text when it knows the code; otherwise, or without an output text, it answers false
// and leaves the output unchanged.
#pragma once

#include <cstdint>

#include "core/text/StdStr.h"

// The text of a code that no table knows.
inline constexpr const char* kUnknownErrorText = "Unknown Error";

// Library and general errors (0x1000xxxx), including code 0 with the empty text.
bool GetLibraryErrorText(uint32_t code, CStdStr* text);
// Interfaces and ports (0x20xxxxxx to 0x26xxxxxx).
bool GetInterfaceErrorText(uint32_t code, CStdStr* text);
// Protocol framing and transport (0x31xxxxxx to 0x35xxxxxx).
bool GetProtocolErrorText(uint32_t code, CStdStr* text);
// Device-level errors raised by the gateways (0x5100xxxx).
bool GetDeviceLevelErrorText(uint32_t code, CStdStr* text);

// Codes that a device answers: SDO abort codes, then network and SDO-layer codes, then the
// segmented-transfer and data-history codes.
bool GetDeviceCommunicationErrorText(uint32_t code, CStdStr* text);
// CANopen SDO abort codes.
bool GetSdoAbortText(uint32_t code, CStdStr* text);
// Device network, gateway and communication codes; codes it does not hold go on to
// GetDeviceSdoErrorText.
bool GetDeviceNetworkErrorText(uint32_t code, CStdStr* text);
// Codes of the device's SDO layer.
bool GetDeviceSdoErrorText(uint32_t code, CStdStr* text);

// The 16-bit codes of the devices' error registers.
bool GetDeviceErrorRegisterText(uint16_t code, CStdStr* text);
