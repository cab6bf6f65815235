// The library's own error codes by name, one constant per code of the text tables in
// ErrorTextTables.h (the device's codes pass through unchanged and have no names here).
#pragma once

#include <cstdint>

namespace ErrorCode
{
// Library and general errors (0x1000xxxx).
constexpr uint32_t kNoError = 0x00000000;
// The numbers count in hexadecimal from 1 within the group; zero is kept for no error.
constexpr uint32_t kInternal = 0x10000001;
constexpr uint32_t kNullPointer = 0x10000002;
constexpr uint32_t kHandleNotValid = 0x10000003;
constexpr uint32_t kBadVirtualDeviceName = 0x10000004;
constexpr uint32_t kBadDeviceName = 0x10000005;
constexpr uint32_t kBadProtocolStackName = 0x10000006;
constexpr uint32_t kBadInterfaceName = 0x10000007;
constexpr uint32_t kBadPortName = 0x10000008;
constexpr uint32_t kLibraryNotLoaded = 0x10000009;
constexpr uint32_t kCommandFailed = 0x1000000A;
constexpr uint32_t kTimeout = 0x1000000B;
constexpr uint32_t kBadParameter = 0x1000000C;
constexpr uint32_t kCommandAbortedByUser = 0x1000000D;
constexpr uint32_t kBufferTooSmall = 0x1000000E;
constexpr uint32_t kNoCommunicationFound = 0x1000000F;
// 0x10000010 directly follows 0x1000000F, so this is the sixteenth code of the group, not the
// tenth.
constexpr uint32_t kFunctionNotSupported = 0x10000010;
constexpr uint32_t kParameterAlreadyUsed = 0x10000011;
constexpr uint32_t kBadVirtualDeviceHandle = 0x10000012;
constexpr uint32_t kBadDeviceHandle = 0x10000013;
constexpr uint32_t kBadProtocolStackHandle = 0x10000014;
constexpr uint32_t kBadInterfaceHandle = 0x10000015;
constexpr uint32_t kBadPortHandle = 0x10000016;
constexpr uint32_t kBadAddressParameters = 0x10000017;
constexpr uint32_t kVariableInfoFileNotInitialized = 0x10000018;
constexpr uint32_t kVariableNameNotFound = 0x10000019;
// The numbers jump here from 0x10000019 to 0x10000020, and 0x1000001A to 0x1000001F have no
// constant. A table indexed by the low digits would have holes, so codes need to be looked up by
// value.
constexpr uint32_t kBadDeviceState = 0x10000020;
constexpr uint32_t kBadFileContent = 0x10000021;
constexpr uint32_t kPathDoesNotExist = 0x10000022;
// 0x10000023 and 0x10000024 have no constant either.
constexpr uint32_t kNoLogicSupplyVoltage = 0x10000025;
constexpr uint32_t kGatewayNotSupported = 0x10000026;
constexpr uint32_t kSerialNumberUpdateFailed = 0x10000027;
constexpr uint32_t kInterfaceNotSupported = 0x10000028;
constexpr uint32_t kFirmwareVersionNotSupported = 0x10000029;
// The letters are used here: 0x10000029 goes on to 0x1000002A, unlike the jump after 0x10000019.
constexpr uint32_t kFirmwareHardwareMismatch = 0x1000002A;
constexpr uint32_t kFirmwareFileCorrupt = 0x1000002B;
// Not the same value as kAccessDenied, which is 0x2000000B in the interface group; a test for one
// does not catch the other.
constexpr uint32_t kParameterAccessDenied = 0x1000002C;
constexpr uint32_t kDataRecorderNotConfigured = 0x1000002D;
constexpr uint32_t kFileFormatNotSupported = 0x1000002E;
constexpr uint32_t kFailedSavingData = 0x1000002F;
constexpr uint32_t kUnknownParameterExportImportFailure = 0x10000030;

// Interfaces and ports (0x20xxxxxx to 0x26xxxxxx).
constexpr uint32_t kOpeningInterface = 0x20000001;
constexpr uint32_t kClosingInterface = 0x20000002;
constexpr uint32_t kInterfaceNotOpen = 0x20000003;
constexpr uint32_t kOpeningPort = 0x20000004;
constexpr uint32_t kClosingPort = 0x20000005;
constexpr uint32_t kPortNotOpen = 0x20000006;
constexpr uint32_t kResettingPort = 0x20000007;
constexpr uint32_t kConfiguringPortSettings = 0x20000008;
constexpr uint32_t kConfiguringPortMode = 0x20000009;
constexpr uint32_t kGettingPortSettings = 0x2000000A;
constexpr uint32_t kAccessDenied = 0x2000000B;
// From here the second hex digit changes with the kind of interface, from 0x21 to 0x26, and the
// low part starts at 1 again each time. The low digits alone would confuse this code with
// kCanReceiveFrame, 0x22000001.
constexpr uint32_t kRs232WriteData = 0x21000001;
constexpr uint32_t kRs232ReadData = 0x21000002;
constexpr uint32_t kCanReceiveFrame = 0x22000001;
constexpr uint32_t kCanTransmitFrame = 0x22000002;
constexpr uint32_t kUsbWriteData = 0x23000001;
constexpr uint32_t kUsbReadData = 0x23000002;
constexpr uint32_t kUsbRescanningDevices = 0x23000003;
constexpr uint32_t kUsbReloadingDevices = 0x23000004;
// HID has its own top byte, 0x24 against 0x23 for USB, so a check for failed writes on both has to
// name both constants.
constexpr uint32_t kHidWriteData = 0x24000001;
constexpr uint32_t kHidReadData = 0x24000002;
// EtherCAT frames have codes in two groups, 0x25 here and 0x35 at the transport level below.
constexpr uint32_t kEtherCatWritingFrame = 0x25000001;
constexpr uint32_t kEtherCatReadingFrame = 0x25000002;
constexpr uint32_t kAdsWritingFrame = 0x26000001;
constexpr uint32_t kAdsReadingFrame = 0x26000002;

// Protocol framing and transport (0x31xxxxxx to 0x35xxxxxx).
constexpr uint32_t kV1NegativeAcknowledge = 0x31000001;
// A bad CRC has one code per protocol: 0x31000002 here, 0x33000003 and 0x34000003 below. The low
// parts differ too, so masking off the top byte does not bring them together.
constexpr uint32_t kV1BadCrc = 0x31000002;
constexpr uint32_t kV1BadData = 0x31000003;
constexpr uint32_t kSdoResponseNotReceived = 0x32000001;
constexpr uint32_t kRequestedCanFrameNotReceived = 0x32000002;
constexpr uint32_t kCanFrameNotReceived = 0x32000003;
constexpr uint32_t kSdoAbortWithoutCode = 0x32000004;
constexpr uint32_t kInfoteamBadAcknowledge = 0x33000001;
constexpr uint32_t kInfoteamRepeatAcknowledge = 0x33000002;
constexpr uint32_t kInfoteamBadCrc = 0x33000003;
constexpr uint32_t kInfoteamBadData = 0x33000004;
constexpr uint32_t kInfoteamChunkSizeTooHigh = 0x33000005;
constexpr uint32_t kV2Stuffing = 0x34000001;
constexpr uint32_t kV2Destuffing = 0x34000002;
constexpr uint32_t kV2BadCrc = 0x34000003;
// A wrong received size also exists at device level as kBadDataSizeReceived, 0x51000001; the two
// values are not interchangeable.
constexpr uint32_t kV2BadDataSizeReceived = 0x34000004;
constexpr uint32_t kV2BadDataSizeWritten = 0x34000005;
constexpr uint32_t kV2FrameNotWritten = 0x34000006;
constexpr uint32_t kV2FrameNotReceived = 0x34000007;
constexpr uint32_t kEtherCatFailedSentFrame = 0x35000001;
constexpr uint32_t kEtherCatFailedReceiveFrame = 0x35000002;
constexpr uint32_t kEtherCatFrameNotReceived = 0x35000003;

// Device-level errors that the gateways raise (0x5100xxxx).
constexpr uint32_t kBadDataSizeReceived = 0x51000001;
constexpr uint32_t kHoming = 0x51000002;
constexpr uint32_t kBadSiiCategoryType = 0x51000003;
constexpr uint32_t kBadSiiStringTable = 0x51000004;
constexpr uint32_t kParameterStore = 0x51000005;
constexpr uint32_t kParameterRestore = 0x51000006;
constexpr uint32_t kSensorConfigurationNotSupported = 0x51000007;
constexpr uint32_t kSensorConfigurationUnknown = 0x51000008;
constexpr uint32_t kConfigurationNotSupported = 0x51000009;
constexpr uint32_t kDigitalInputMaskNotSupported = 0x5100000A;
constexpr uint32_t kControllerGainNotSupported = 0x5100000B;

// CiA 301 abort codes that the gateways raise or send themselves.
constexpr uint32_t kSdoValueRangeExceeded = 0x06090030;
// CiA 301 fixes this value and the one above, so they cannot be renumbered to fit the library's
// groups. Their top bytes, 0x08 and 0x06, occur in none of those groups, which keeps the two sets
// apart.
constexpr uint32_t kSdoGeneralError = 0x08000000;

// The Kora serial protocol's error word for an object the device does not have.
constexpr uint32_t kKoraObjectDoesNotExist = 0x0F00FFF5;
}
