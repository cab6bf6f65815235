// The answer codes of the simulated devices: the CiA 301 SDO abort codes that an object access
// can end with, and the device's own codes for requests that do not fit its command set.
#pragma once

#include <cstdint>

inline constexpr uint32_t kSimAbortToggleBit = 0x05030000;
inline constexpr uint32_t kSimAbortTimeout = 0x05040000;
inline constexpr uint32_t kSimAbortCommandSpecifier = 0x05040001;
inline constexpr uint32_t kSimAbortWriteOnly = 0x06010001;
inline constexpr uint32_t kSimAbortReadOnly = 0x06010002;
inline constexpr uint32_t kSimAbortNoObject = 0x06020000;
inline constexpr uint32_t kSimAbortLengthMismatch = 0x06070010;
inline constexpr uint32_t kSimAbortLengthTooHigh = 0x06070012;
inline constexpr uint32_t kSimAbortLengthTooLow = 0x06070013;
inline constexpr uint32_t kSimAbortNoSubIndex = 0x06090011;
inline constexpr uint32_t kSimAbortValueRange = 0x06090030;
inline constexpr uint32_t kSimAbortValueTooHigh = 0x06090031;
inline constexpr uint32_t kSimAbortValueTooLow = 0x06090032;
inline constexpr uint32_t kSimAbortSdoConnection = 0x060A0023;
inline constexpr uint32_t kSimAbortStore = 0x08000020;
inline constexpr uint32_t kSimAbortDeviceState = 0x08000022;

// An object that does not fit the 4 data bytes of an expedited answer.
inline constexpr uint32_t kSimErrorSegmentedTransferRequired = 0x0F00FFC2;
// An operation code the device does not know.
inline constexpr uint32_t kSimErrorIllegalCommand = 0x0F00FFBF;
// A request whose data is too short for its operation code.
inline constexpr uint32_t kSimErrorCallingParameter = 0x0FFFFFFD;
