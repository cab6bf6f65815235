/*
 * Serves the EtherCAT commands of a Kora4 device and passes other commands down to the Drive 2
 * level. ProcessCommand checks the layers, then CGatewayChainLevel::Serve runs DispatchCommand
 * and, if the command is still Idle, the lower level. DispatchCommand picks a handler by command
 * id and runs it under the gateway lock. A handler reads its inputs by index, makes the DCS call
 * and stores the result and return values in the command, so the returned int only repeats the
 * success flag.
 */
#include "kmx/gateways/GatewayDrive3ToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerCast.h"
#include "device/Command_DCS_Kora4.h"
#include "device/DeviceCommandSetManager.h"
#include "kmx/gateways/GatewayChainLevel.h"

#include <vector>

namespace
{
// Names this level in the trace lines; the error stamp uses kProducerName instead.
constexpr const char* kClassName = "CGatewayDrive3ToKora4";
constexpr const char* kProducerName = "GatewayDrive3ToKora4";
constexpr const char* kEtherCatStack = "EtherCAT-CoE";

// The KMX EtherCat commands of this level.
using namespace KmxCommandId::EtherCat;

// ESC registers of the application layer.
constexpr uint16_t kAlStatusRegister = 0x0130;
constexpr uint16_t kAlStatusCodeRegister = 0x0134;
constexpr uint16_t kAlRegisterSize = 2;

// SII EEPROM words: vendor id, and the low and high words of product code and revision number.
constexpr uint32_t kSiiVendorId = 0x08;
// Product code and revision each span two 16-bit words, low word first. The version commands
// return one such word each, not the whole 32-bit number.
constexpr uint32_t kSiiProductCodeLow = 0x0A;
constexpr uint32_t kSiiProductCodeHigh = 0x0B;
constexpr uint32_t kSiiRevisionLow = 0x0C;
constexpr uint32_t kSiiRevisionHigh = 0x0D;
// Sizes count bytes while SII addresses count 16-bit words, so the four-byte vendor id covers
// words 0x08 and 0x09.
constexpr uint32_t kVersionWordSize = 2;
constexpr uint32_t kVendorIdSize = 4;

// Byte length of each of the two FMMU blocks that InitEsm passes on.
constexpr uint32_t kFmmuSize = 16;

constexpr uint32_t kDcsGetEsmState = 0x70062;
}

CGatewayDrive3ToKora4::CGatewayDrive3ToKora4()
{
    // The base constructor has finished by now, so this name replaces any producer stamped there.
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive3ToKora4::Clone() const
{
    return CloneAs<CGatewayDrive3ToKora4>();
}

int CGatewayDrive3ToKora4::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                          uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    if (command == nullptr || !IsAccepted(command, lowerLayer))
    {
        return 0;
    }
    auto* dcsManager = LayerManagerCast<CDeviceCommandSetManager>(lowerLayer);
    // A null lower layer is let through and reaches the handlers as a null manager. Only a layer
    // that is present but is no device command set manager is refused, with the command untouched.
    if (lowerLayer != nullptr && dcsManager == nullptr)
    {
        return 0;
    }
    return CGatewayChainLevel::Serve(
        *command, kClassName,
        [&] { return DispatchCommand(command, dcsManager, lowerLayerHandle, transactionHandle); },
        [&] {
            // The qualified name bypasses virtual dispatch; a plain ProcessCommand call would
            // enter this override again and never reach the Drive 2 level.
            return CGatewayDrive2ToKora4::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle);
        });
}

bool CGatewayDrive3ToKora4::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

int CGatewayDrive3ToKora4::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    // The handler runs under the gateway lock. An id of another level is left to it without the
    // lock: the level that serves it takes the same lock for the command.
    const auto locked = [&](auto handler) {
        // Without the lock the handler does not run and no result is set here. If the command is
        // still Idle afterwards, Serve goes on to the Drive 2 level.
        if (!Lock(command))
        {
            return 0;
        }
        // The result is held so that Unlock comes after the handler has stored its return values
        // and before the return.
        const int result = handler();
        Unlock(command);
        return result;
    };
    const auto sii = [&](uint32_t word) {
        // Captures by copy because this callable outlives the call to sii; a reference to the
        // parameter word would dangle by the time locked runs it.
        return [=, this] {
            return ReadSiiValue(command, dcsManager, dcsHandle, transactionHandle, word, kVersionWordSize);
        };
    };
    const auto alRegister = [&](uint16_t address) {
        // Copies address for the same reason: the callable runs after alRegister has returned.
        return [=, this] {
            return ReadApplicationLayerRegister(command, dcsManager, dcsHandle, transactionHandle, address);
        };
    };
    switch (command->GetCommandId())
    {
    case kReadEscRegister:
        return locked([&] { return ReadEscRegister(command, dcsManager, dcsHandle, transactionHandle); });
    case kWriteEscRegister:
        return locked([&] { return WriteEscRegister(command, dcsManager, dcsHandle, transactionHandle); });
    case kInitESM:
        return locked([&] { return InitEsm(command, dcsManager, dcsHandle, transactionHandle); });
    case kChangeESMState:
        return locked([&] { return ChangeEsmState(command, dcsManager, dcsHandle, transactionHandle); });
    case kReadApplicationLayerStatus:
        return locked(alRegister(kAlStatusRegister));
    case kReadApplicationLayerStatusCode:
        return locked(alRegister(kAlStatusCodeRegister));
    case kGetEsmState:
        return locked([&] { return GetEsmState(command, dcsManager, dcsHandle, transactionHandle); });
    // The four version commands split two 32-bit SII numbers. A product code of 0x01234567 gives
    // hardware version 0x0123 from word 0x0B and application number 0x4567 from word 0x0A; the
    // revision number gives software version and application version in the same way.
    case kReadSoftwareVersion:
        return locked(sii(kSiiRevisionHigh));
    case kReadHardwareVersion:
        return locked(sii(kSiiProductCodeHigh));
    case kReadApplicationNumber:
        return locked(sii(kSiiProductCodeLow));
    case kReadApplicationVersion:
        return locked(sii(kSiiRevisionLow));
    // Goes through the virtual ReadVendorId, which has a fallback for other protocol stacks; the
    // version commands above have none and fail there.
    case kReadVendorId:
        return locked([&] { return ReadVendorId(command, dcsManager, dcsHandle, transactionHandle); });
    default:
        return 0;
    }
}

int CGatewayDrive3ToKora4::ReadEscRegister(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto address = InputValue<uint16_t>(*command, 0);
    const auto length = InputValue<uint16_t>(*command, 1);
    // Zero-filled to the requested length: if 4 bytes are asked for and 2 arrive, the caller gets
    // 2 data bytes, 2 zeros and a lengthRead of 2.
    std::vector<uint8_t> data(length);
    uint16_t lengthRead = 0;
    const int ok = DcsReadRegister(dcsManager, dcsHandle, transactionHandle, address, length, data.data(),
                                   &lengthRead, &errorInfo);
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &lengthRead, sizeof(lengthRead));
    // Returns the requested length, not lengthRead, also after a failure; the caller needs return
    // value 0 to tell delivered bytes from padding.
    command->SetReturnParameterData(1, data.data(), length);
    return ok;
}

int CGatewayDrive3ToKora4::WriteEscRegister(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto address = InputValue<uint16_t>(*command, 0);
    const auto length = InputValue<uint16_t>(*command, 1);
    std::vector<uint8_t> data(length);
    // An empty vector may give a null data pointer, so the input is not fetched for length 0. The
    // DCS write is still made and decides the outcome.
    if (length != 0)
    {
        // At most length bytes of "data"; a shorter one leaves zeros behind it.
        command->GetParameterData(2, data.data(), length);
    }
    uint16_t lengthWritten = 0;
    const int ok = DcsWriteRegister(dcsManager, dcsHandle, transactionHandle, address, length, data.data(),
                                    &lengthWritten, &errorInfo);
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &lengthWritten, sizeof(lengthWritten));
    return ok;
}

int CGatewayDrive3ToKora4::InitEsm(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                   uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // Both blocks start as zeros, so an input shorter than 16 bytes leaves a defined remainder.
    uint8_t fmmu0[kFmmuSize] = {};
    uint8_t fmmu1[kFmmuSize] = {};
    command->GetParameterData(7, fmmu0, kFmmuSize);
    command->GetParameterData(8, fmmu1, kFmmuSize);
    // Inputs are fetched by index and type: 0 to 2 are 32-bit, 3 to 6 and 9 are 64-bit, and 7 and
    // 8 are the FMMU blocks fetched above. Index, width and argument position have to change
    // together.
    const int ok = DcsInitEsm(dcsManager, dcsHandle, transactionHandle, InputValue<uint32_t>(*command, 0),
                              InputValue<uint32_t>(*command, 1), InputValue<uint32_t>(*command, 2),
                              InputValue<uint64_t>(*command, 3), InputValue<uint64_t>(*command, 4),
                              InputValue<uint64_t>(*command, 5), InputValue<uint64_t>(*command, 6), fmmu0, fmmu1,
                              InputValue<uint64_t>(*command, 9), &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDrive3ToKora4::ChangeEsmState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // The requested state is passed on as it came; no value is rejected at this level.
    const int ok =
        DcsChangeEsmState(dcsManager, dcsHandle, transactionHandle, InputValue<uint16_t>(*command, 0), &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDrive3ToKora4::GetEsmState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                       uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t state = 0;
    uint32_t errorCode = 0;
    int ok = 0;
    // With no manager, ok, state and errorCode keep their zeros, and the command still gets a
    // result and both return values below.
    if (dcsManager != nullptr)
    {
        // A fresh DCS command with the KMX command's layer settings and lock owner.
        CCommand_DCS_Kora4 getEsmState(kDcsGetEsmState);
        if (const CLayerParameterStack* stack = command->GetLayerParameterStack())
        {
            getEsmState.SetLayerParameterStack(*stack);
        }
        ok = dcsManager->ExecuteCommand(&getEsmState, dcsHandle, transactionHandle) ? 1 : 0;
        // State and error are fetched whether or not the execution succeeded, so a failure's code
        // reaches the caller both in the result and as return value 1.
        getEsmState.GetReturnParameterData(0, &state, sizeof(state));
        getEsmState.GetErrorInfo(&errorInfo);
        errorCode = errorInfo.GetErrorCode();
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &state, sizeof(state));
    command->SetReturnParameterData(1, &errorCode, sizeof(errorCode));
    return ok;
}

int CGatewayDrive3ToKora4::ReadApplicationLayerRegister(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                        uint32_t dcsHandle, uintptr_t transactionHandle,
                                                        uint16_t address)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t value = 0;
    uint16_t lengthRead = 0;
    int ok = DcsReadRegister(dcsManager, dcsHandle, transactionHandle, address, kAlRegisterSize, &value, &lengthRead,
                             &errorInfo);
    // A successful read must also bring both bytes. A count of 1, for example, becomes an internal
    // error and ok turns 0, though value is still returned as it stands.
    if (ok && lengthRead != kAlRegisterSize)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &value, sizeof(value));
    return ok;
}

int CGatewayDrive3ToKora4::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    // Also true when the stack's name cannot be read, so that case takes the Drive 2 path too. The
    // qualified call there keeps virtual dispatch from coming back to this method.
    if (!IsProtocolStack(dcsManager, dcsHandle, kEtherCatStack))
    {
        return CGatewayDrive2ToKora4::ReadVendorId(command, dcsManager, dcsHandle, transactionHandle);
    }
    return ReadSiiValue(command, dcsManager, dcsHandle, transactionHandle, kSiiVendorId, kVendorIdSize);
}

int CGatewayDrive3ToKora4::ReadSiiValue(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle, uint32_t wordAddress,
                                        uint32_t size)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t value = 0;
    // The stack test comes first, so on another stack the EEPROM is not accessed and errorInfo
    // stays as constructed.
    const int ok = IsProtocolStack(dcsManager, dcsHandle, kEtherCatStack) &&
                           ReadSiiEeprom(dcsManager, dcsHandle, transactionHandle, wordAddress, &value, size,
                                         &errorInfo)
                       ? 1
                       : 0;
    command->SetResult(ok, &errorInfo);
    // Returns the first size bytes of value, zero if nothing was read. The size must not exceed
    // the 4 bytes of value; the callers here pass 2 or 4.
    command->SetReturnParameterData(0, &value, size);
    return ok;
}
