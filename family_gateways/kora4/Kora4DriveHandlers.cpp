/*
 * Runs the commands that are answered in the same way for this drive family: Dispatch takes the
 * gateway's lock, looks the command id up in a sorted table and calls the handler found there, or
 * the caller's own function when the id has no row. A handler reads its inputs from the command,
 * reaches the device through m_gateway, then puts the result with its error info and any return
 * values back into the command. Handlers return 0 for failure, and for a null command. The state
 * kept between commands is m_diagnosisHistory, which GetNbOfDeviceErrors fills and
 * GetDeviceErrorCode reads, so the count has to be asked for before the codes. The identify
 * commands choose between an object write and LSS frames by mode, firmware revision and protocol
 * stack.
 */
#include "family_gateways/kora4/Kora4DriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DriveTableRows.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "family_gateways/kora4/GatewayKMXtoKora4.h"
#include "family_gateways/kora4/Kora4Objects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace
{
using G = CKora4DriveHandlers;
using CanOpenObject::kDiagnosisHistory;
using CanOpenObject::kErrorField;
using CanOpenObject::kIdentity;
using Kora4Object::kCanBitRate;
using Kora4Object::kErrorHistoryKind;

constexpr uint32_t kLssFrameSize = 8;
// The value of kErrorHistoryKind at which the error commands turn to the diagnosis history. With
// another value, or when the object cannot be read, they use the plain error field instead.
constexpr uint8_t kHistoryIsDiagnosis = 2;
constexpr uint32_t kDiagnosisMessageSize = 16;
// Upper bound of the slot loop in ReadDiagnosisHistory. A subindex is 8 bits wide, so a slot past
// 255 would be cast back to a low subindex and read the wrong entry.
constexpr uint8_t kLastSubIndex = 0xFF;
constexpr uint16_t kDeviceTypeObject = 0x1000;
constexpr uint16_t kNodeIdObject = 0x2000;
constexpr uint16_t kSerialNumberObject = 0x2100;
constexpr uint16_t kIdentifyObject = 0x2EC0;
constexpr uint8_t kIdentifySubIndex = 8;
// The identify modes as the host sends them. Mode 1 prefers the object and falls back to LSS when
// the revision is too low for it, 2 is LSS alone and 3 the object alone. Mode 4 is taken by
// StopIdentify and IsIdentifying, while IsIdentifySupported and StartIdentify refuse it as a bad
// parameter.
constexpr uint8_t kIdentifyAny = 1;
constexpr uint8_t kIdentifyLss = 2;
constexpr uint8_t kIdentifyObjectMode = 3;
constexpr uint8_t kIdentifyBoth = 4;
// The two revision limits are compared with the whole 32-bit revision number. A device at
// 0x01650000 lies between them: it is refused the object way but can be identified over LSS,
// provided the stack is CANopen. From 0x01700000 on both ways are open to it.
constexpr uint32_t kObjectIdentifyMinimumRevision = 0x01700000;
constexpr uint32_t kLssIdentifyMinimumRevision = 0x01600000;
constexpr const char* kCanOpen = "CANopen";
constexpr const char* kEtherCat = "EtherCAT-CoE";
constexpr const char* kZeltoRs232 = "ZELTO_RS232";
constexpr const char* kZeltoSerialV2 = "ZELTO SERIAL V2";
// Position of the vendor id in the SII EEPROM, counted in 16-bit words. The identity values are 32
// bits wide and so take two words each, which is why the neighbouring readers pass 10, 12 and 14.
constexpr uint32_t kVendorIdSiiWord = 8;
constexpr uint16_t kStationAddressRegister = 0x0010;
constexpr uint32_t kDeviceNameLength = 256;
// Length of the second attempt in ReadDeviceName. An expedited SDO transfer carries at most 4 data
// bytes, so a name read in this way is cut to 4 characters.
constexpr uint32_t kExpeditedLength = 4;
constexpr uint32_t kSiiGeneralCategory = 30;
constexpr uint32_t kSiiGeneralCategoryLength = 32;
// The pause of a device reset before its reboot is awaited (that of a gateway's too).
constexpr uint32_t kResetMilliseconds = 2000;

constexpr uint16_t kNmtStop = 0x02;
constexpr uint16_t kNmtEnterPreOperational = 0x80;
constexpr uint8_t kLssSwitchStateGlobal = 0x04;
// First of four consecutive command specifiers. StartLssIdentify adds 0 to 3 to it, giving 0x40 to
// 0x43 for vendor id, product code, revision number and serial number in that order.
constexpr uint8_t kLssSwitchSelectiveVendorId = 0x40;
constexpr uint8_t kLssSwitchSelectiveAnswer = 0x44;
constexpr uint32_t kLssAnswerDelayMilliseconds = 200;
constexpr uint16_t kLssFlushTimeout = 10;
// Bounds the flush, so that a bus on which LSS frames keep arriving cannot hold the command, and
// the gateway lock with it, for ever.
constexpr int kMaxFlushedLssFrames = 128;

// Ties a command id to the member function that serves it. Several ids may share one handler, as
// the three store ids do, but an id can have one row only.
struct SSharedRow
{
    uint32_t commandId;
    G::Handler handler;
};

using namespace KmxCommandId;

// The shared ids in ascending order.
constexpr SSharedRow kSharedTable[] = {
    {CanOpen::kGetObject, &G::GetObject},
    {CanOpen::kSetObject, &G::SetObject},
    {CanOpen::kRestore, &G::Restore},
    {CanOpen::kStore, &G::Store},
    {CanOpen::kRestoreFactory, &G::RestoreFactory},
    {CanOpen::kRequestCANFrame, &G::RequestCANFrame},
    {CanOpen::kSendCANFrame, &G::SendCANFrame},
    {CanOpen::kReadCANFrame, &G::ReadCANFrame},
    {CanOpen::kSendNMTService, &G::SendNMTService},
    {CanOpen::kSendLSSFrame, &G::SendLSSFrame},
    {CanOpen::kReadLSSFrame, &G::ReadLSSFrame},
    {DataRecorder::kGetNumberOfSamplingVariables, &G::GetNumberOfSamplingVariables},
    {DataRecorder::kGetRecorderConfiguration, &G::GetRecorderConfiguration},
    {DataRecorder::kGetVectorStartOffset, &G::GetVectorStartOffset},
    {Device::kGetVersion, &G::GetVersion},
    {Device::kGetDeviceType, &G::GetDeviceType},
    {ErrorHandling::kResetDevice, &G::ResetDevice},
    {ErrorHandling::kWaitForReboot, &G::WaitForReboot},
    {ErrorHandling::kGetNbOfDeviceErrors, &G::GetNbOfDeviceErrors},
    {ErrorHandling::kGetDeviceErrorCode, &G::GetDeviceErrorCode},
    {Firmware::kGetSerialNumber, &G::GetSerialNumber},
    {Parameter::kStore, &G::Store},
    {Parameter::kRestore, &G::Restore},
    {Scanning::kReadDeviceType, &G::ReadDeviceType},
    {Scanning::kReadDeviceName, &G::ReadDeviceName},
    {Scanning::kReadProductCode, &G::ReadProductCode},
    {Scanning::kReadRevisionNumber, &G::ReadRevisionNumber},
    {Scanning::kReadSerialNumber, &G::ReadSerialNumber},
    {Scanning::kReadNodeId, &G::ReadNodeId},
    {Scanning::kWriteNodeId, &G::WriteNodeId},
    {Scanning::kReadStationId, &G::ReadStationId},
    {Scanning::kWriteStationId, &G::WriteStationId},
    {Scanning::kReadTransferRate, &G::ReadTransferRate},
    {Scanning::kWriteTransferRate, &G::WriteTransferRate},
    {Scanning::kStore, &G::Store},
    {Scanning::kWaitForReboot, &G::WaitForReboot},
    {Scanning::kIsIdentifySupported, &G::IsIdentifySupported},
    {Scanning::kStartIdentify, &G::StartIdentify},
    {Scanning::kStopIdentify, &G::StopIdentify},
    {Scanning::kIsIdentifying, &G::IsIdentifying},
    {StateMachine::kGetDisableState, &G::GetDisableState},
    {0xF0001, &G::GetGatewaySetting},
    {Gateway::kSetGatewaySetting, &G::SetGatewaySetting},
};

using Table = TDriveTableRows<SSharedRow>;
// A new row has to go in at the place of its id. A row out of order or a repeated id stops the
// build here instead of leaving a lookup that misses commands at run time.
static_assert(Table::IsStrictlyAscending(kSharedTable),
              "the shared table must be in ascending id order without repeats");

// The handlers read inputs and set returns as the drive gateways do.
using Base = CGatewayKMXtoKora4;

// Also false when there is no manager or the stack name cannot be read, so callers treat an
// unknown stack as not being the one asked for. A true result therefore proves that dcsManager is
// not null, which SetGatewaySetting relies on later.
bool IsProtocolStack(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, const char* stackName)
{
    CStdStr name;
    return dcsManager != nullptr && dcsManager->GetProtocolStackName(dcsHandle, &name, nullptr) && name == stackName;
}

// The interface time-out the device should keep for a protocol-stack time-out: 95 % of it, at
// least 50 ms, at most what the 16-bit object holds.
uint16_t DeviceInterfaceTimeout(uint32_t protocolStackTimeout)
{
    // A stack time-out of 1000 gives 950. One of 40 gives 38 and is raised to 50, and one of
    // 100000 gives 95000 and is cut to 65535. The clamp comes before the narrowing cast, which
    // would otherwise drop the high bits of a large value.
    const auto scaled = static_cast<uint32_t>(protocolStackTimeout * 0.95);
    return static_cast<uint16_t>(std::clamp<uint32_t>(scaled, 50, 0xFFFF));
}

// A zero-filled buffer of the size a host or device asked for; false when it cannot be had.
bool AllocateBuffer(std::vector<uint8_t>& buffer, uint32_t size)
{
    // The size comes from outside, so a failed allocation is turned into a plain false that the
    // handler can report. An exception leaving a handler would skip the Unlock at the end of
    // Dispatch.
    try
    {
        buffer.assign(size, 0);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (const std::length_error&)
    {
        return false;
    }
}
}

// The history is allocated without throwing and may therefore be null. The gateway still works
// then: ReadDiagnosisHistory and GetDeviceErrorCode test the pointer and fail their command, while
// the other handlers do not touch it.
CKora4DriveHandlers::CKora4DriveHandlers(CGatewayKMXtoKora4& gateway)
    : m_gateway(gateway), m_diagnosisHistory(new (std::nothrow) CDiagnosisHistory())
{
}

CKora4DriveHandlers::~CKora4DriveHandlers() = default;

// Null means that the id is not shared, which Dispatch takes as the sign to call the gateway's own
// function. It is not an error.
CKora4DriveHandlers::Handler CKora4DriveHandlers::Find(uint32_t commandId)
{
    const SSharedRow* row = Table::FindRow(kSharedTable, commandId);
    return row != nullptr ? row->handler : nullptr;
}

// The lock is held over the whole handler, including its waits for a reboot or an LSS answer, so
// other commands that need the same lock wait as long. When the lock is refused, 0 is returned
// without a result being set here and without an Unlock, since nothing was taken.
int CKora4DriveHandlers::Dispatch(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                  uintptr_t transactionHandle, CFunctionRef<int()> own)
{
    if (command == nullptr || !m_gateway.Lock(command))
    {
        return 0;
    }
    const Handler shared = Find(command->GetCommandId());
    // The own function runs under the same lock as a shared handler, so it has no need to take it
    // again. Its result is passed on unchanged.
    const int result = shared != nullptr ? (this->*shared)(command, dcsManager, dcsHandle, transactionHandle) : own();
    m_gateway.Unlock(command);
    return result;
}

// Guards the calls that go to the command set manager directly. It records the internal error
// itself, so a handler can chain it with && in front of the call and have an error code ready for
// SetResult.
bool CKora4DriveHandlers::RequireManager(const CDeviceCommandSetManager* dcsManager, CErrorInfo* errorInfo) const
{
    if (dcsManager != nullptr)
    {
        return true;
    }
    m_gateway.SetGatewayError(ErrorCode::kInternal, errorInfo);
    return false;
}

// The object logic lies in CObjectAccessRoad. This handler only supplies the way to read, bound to
// the gateway and to the handles of this command.
int CKora4DriveHandlers::GetObject(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                   uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    return CObjectAccessRoad::GetObject(
        m_gateway, *command, CObjectAccessRoad::ReadObjectOf(m_gateway, dcsManager, dcsHandle, transactionHandle));
}

int CKora4DriveHandlers::SetObject(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                   uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    // The lambda captures by reference, the handles and the manager included, so it is valid only
    // while this call runs. It uses the any-size write because the length comes from the host and
    // need not fit a single small transfer.
    return CObjectAccessRoad::SetObject(
        m_gateway, *command,
        [&](uint16_t index, uint8_t subIndex, const uint8_t* data, uint32_t length, uint32_t* bytesWritten,
            CErrorInfo* errorInfo) {
            return m_gateway.WriteObjectAnySize(dcsManager, dcsHandle, transactionHandle, index, subIndex, data,
                                                length, bytesWritten, errorInfo);
        });
}

// Common body of the three CAN frame commands. Inputs 0 and 1 are the COB-ID and the length for
// all of them, but input 2 depends on the kind: the payload for a send, the time-out for a read,
// and unused for a request.
int CKora4DriveHandlers::TransferCanFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle, ECanFrame kind)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto cobId = Base::InputValue<uint16_t>(*command, 0);
    const auto length = Base::InputValue<uint16_t>(*command, 1);
    std::vector<uint8_t> data;
    int ok = 0;
    // The buffer is made before the kind is looked at because all three need it: a send fills it
    // from the command, the others have it filled from the bus. It starts as zeros, so a failed
    // request or read has no stray memory to hand back.
    if (!AllocateBuffer(data, length))
    {
        m_gateway.SetGatewayError(ErrorCode::kInternal, &errorInfo);
    }
    else if (RequireManager(dcsManager, &errorInfo))
    {
        switch (kind)
        {
        case ECanFrame::Request:
            ok = m_gateway.DcsRequestCanFrame(dcsManager, dcsHandle, transactionHandle, cobId, length, data.data(),
                                              &errorInfo);
            break;
        case ECanFrame::Send:
            command->GetParameterData(2, data.data(), length);
            ok = m_gateway.DcsSendCanFrame(dcsManager, dcsHandle, transactionHandle, cobId, length, data.data(),
                                           &errorInfo);
            break;
        case ECanFrame::Read:
            ok = m_gateway.DcsReadCanFrame(dcsManager, dcsHandle, transactionHandle, cobId, length, data.data(),
                                           Base::InputValue<uint32_t>(*command, 2), &errorInfo);
            break;
        }
    }
    command->SetResult(ok, &errorInfo);
    // A send has nothing to return. The others return as many bytes as were asked for, even on
    // failure, so the host must look at the result first. If the buffer could not be had, its size
    // is 0 and so is the returned length.
    if (kind != ECanFrame::Send)
    {
        command->SetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
    }
    return ok;
}

int CKora4DriveHandlers::RequestCANFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return TransferCanFrame(command, dcsManager, dcsHandle, transactionHandle, ECanFrame::Request);
}

int CKora4DriveHandlers::SendCANFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle)
{
    return TransferCanFrame(command, dcsManager, dcsHandle, transactionHandle, ECanFrame::Send);
}

int CKora4DriveHandlers::ReadCANFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle)
{
    return TransferCanFrame(command, dcsManager, dcsHandle, transactionHandle, ECanFrame::Read);
}

int CKora4DriveHandlers::SendNMTService(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto nodeId = Base::InputValue<uint16_t>(*command, 0);
    const auto commandSpecifier = Base::InputValue<uint16_t>(*command, 1);
    // The && keeps the service from being sent without a manager and turns the outcome into 0 or
    // 1. Node id and command specifier are passed on as the host gave them, without a range check
    // here.
    const int ok = RequireManager(dcsManager, &errorInfo) &&
                   m_gateway.DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, nodeId, commandSpecifier,
                                               &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CKora4DriveHandlers::SendLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t frame[kLssFrameSize] = {};
    // A longer parameter is cut to the 8 bytes of a frame, which keeps the copy inside the local
    // array. A shorter one is sent with its own length: with 3 bytes given, length is 3 and the
    // zeros behind them are not part of the frame handed over.
    const uint32_t length = std::min(kLssFrameSize, command->GetParameterLength(0));
    if (length != 0)
    {
        command->GetParameterData(0, frame, length);
    }
    const int ok = RequireManager(dcsManager, &errorInfo) &&
                   m_gateway.DcsSendLssFrame(dcsManager, dcsHandle, transactionHandle, frame, length, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // The error code goes out as a return value as well as through SetResult, and it is forced to
    // 0 on success, so that anything left in the error info does not look like a failure.
    // ReadLSSFrame does the same.
    const uint32_t errorCode = ok ? 0 : errorInfo.GetErrorCode();
    command->SetReturnParameterData(0, &errorCode, sizeof(errorCode));
    return ok;
}

int CKora4DriveHandlers::ReadLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto timeout = Base::InputValue<uint16_t>(*command, 0);
    uint8_t frame[kLssFrameSize] = {};
    int ok = RequireManager(dcsManager, &errorInfo) &&
             m_gateway.DcsReadLssFrame(dcsManager, dcsHandle, transactionHandle, timeout, frame, &errorInfo);
    // Clears whatever a failed read may have left in the frame. The full 8 bytes are returned in
    // either case, and a host should not take half an answer for a real one.
    if (!ok)
    {
        std::memset(frame, 0, sizeof(frame));
    }
    command->SetResult(ok, &errorInfo);
    const uint32_t errorCode = ok ? 0 : errorInfo.GetErrorCode();
    command->SetReturnParameterData(0, &errorCode, sizeof(errorCode));
    command->SetReturnParameterData(1, frame, sizeof(frame));
    return ok;
}

int CKora4DriveHandlers::GetNumberOfSamplingVariables(CCommandRoot* command, CDeviceCommandSetManager*, uint32_t,
                                                      uintptr_t)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // Answered from the gateway's own channel objects without asking the device. When there are
    // none the command fails with a count of 0, and no error code is set here.
    const CRecorderChannelObjects* channels = m_gateway.GetRecorderChannelObjects();
    const uint16_t activeChannels = channels != nullptr ? channels->GetNbOfActiveChannels() : 0;
    const int ok = channels != nullptr;
    command->SetResult(ok, &errorInfo);
    Base::SetReturnValue(*command, 0, activeChannels);
    return ok;
}

int CKora4DriveHandlers::GetRecorderConfiguration(CCommandRoot* command, CDeviceCommandSetManager*, uint32_t,
                                                  uintptr_t)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const CRecorderChannelObjects* channels = m_gateway.GetRecorderChannelObjects();
    const int ok = channels != nullptr;
    command->SetResult(ok, &errorInfo);
    // The trigger type is the part of the configuration that is returned. The conditional keeps a
    // null channels pointer from being used when the command has already failed.
    Base::SetReturnValue(*command, 0, static_cast<uint16_t>(ok ? channels->GetTriggerType() : 0));
    return ok;
}

// The offset is fixed at 0 for this family, so the command succeeds without reaching the device
// and needs no manager.
int CKora4DriveHandlers::GetVectorStartOffset(CCommandRoot* command, CDeviceCommandSetManager*, uint32_t, uintptr_t)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    command->SetResult(1, &errorInfo);
    Base::SetReturnValue(*command, 0, static_cast<uint16_t>(0));
    return 1;
}

int CKora4DriveHandlers::GetVersion(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                    uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t hardwareWord = 0;
    uint32_t softwareWord = 0;
    // The second read is skipped when the first one fails, so the error info tells of the read
    // that failed and the software word stays 0.
    const int ok =
        m_gateway.ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kIdentity, 2, &hardwareWord,
                                   &errorInfo) &&
        m_gateway.ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kIdentity, 3, &softwareWord, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // Each identity word carries two 16-bit numbers, and the host expects both high halves before
    // both low ones. A hardware word of 0x12345678 and a software word of 0x01700002 are returned
    // as 0x1234, 0x0170, 0x5678, 0x0002. Changing the order here changes the meaning of the return
    // parameters.
    const uint16_t versions[4] = {
        static_cast<uint16_t>(hardwareWord >> 16),
        static_cast<uint16_t>(softwareWord >> 16),
        static_cast<uint16_t>(hardwareWord & 0xFFFF),
        static_cast<uint16_t>(softwareWord & 0xFFFF),
    };
    for (int index = 0; index < 4; ++index)
    {
        command->SetReturnParameterData(index, &versions[index], sizeof(uint16_t));
    }
    return ok;
}

int CKora4DriveHandlers::GetDeviceType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                       uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t deviceType = 0;
    const int ok = m_gateway.ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kDeviceTypeObject, 0,
                                              &deviceType, &errorInfo);
    command->SetResult(ok, &errorInfo);
    Base::SetReturnValue(*command, 0, ok ? deviceType : 0U);
    return ok;
}

// False covers two cases, a device with another kind of history and one that does not answer the
// read. Both lead the callers to the plain error field, so a device without this object can still
// report its errors.
bool CKora4DriveHandlers::KeepsDiagnosisHistory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    uint8_t historyKind = 0;
    return m_gateway.ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kErrorHistoryKind, 0, &historyKind,
                                     errorInfo) &&
           historyKind == kHistoryIsDiagnosis;
}

int CKora4DriveHandlers::GetNbOfDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                             uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t count = 0;
    int ok = 0;
    if (KeepsDiagnosisHistory(dcsManager, dcsHandle, transactionHandle, &errorInfo))
    {
        // Each count request reads the history afresh. The later requests for single codes then
        // work on this one snapshot, so their numbers still fit the count when the device logs
        // another error in between.
        ok = ReadDiagnosisHistory(dcsManager, dcsHandle, transactionHandle, &errorInfo) ? 1 : 0;
        count = ok ? m_diagnosisHistory->GetNbOfErrors() : 0;
    }
    else
    {
        // Subindex 0 of the error field holds the count, and the entries follow from 1.
        // GetDeviceErrorCode uses the error number as the subindex for that reason.
        ok = m_gateway.ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kErrorField, 0, &count, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &count, sizeof(count));
    return ok;
}

int CKora4DriveHandlers::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto errorNumber = Base::InputValue<uint8_t>(*command, 0);
    uint32_t code = 0;
    int ok = 0;
    if (KeepsDiagnosisHistory(dcsManager, dcsHandle, transactionHandle, &errorInfo))
    {
        // From the history as the last GetNbOfDeviceErrors read it.
        uint64_t message = 0;
        uint16_t word = 0;
        // The history is not read again here. A number that it does not hold makes the command
        // fail, as does a history that could not be allocated, and no error code is set for
        // either.
        ok = m_diagnosisHistory && m_diagnosisHistory->GetMessage(errorNumber, message, word) ? 1 : 0;
        // The error code sits in bits 16 to 31 of the message value. With 0x81300008 in the low
        // half, the shift gives 0x8130 and the mask drops whatever the upper 32 bits held.
        code = ok ? static_cast<uint32_t>((message >> 16) & 0xFFFF) : 0;
    }
    else
    {
        ok = m_gateway.ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kErrorField, errorNumber, &code,
                                        &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &code, sizeof(code));
    return ok;
}

int CKora4DriveHandlers::Store(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                               uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const int ok = m_gateway.StoreAllParameters(dcsManager, dcsHandle, transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Both restore commands end here and differ only in the factory flag. The reset follows only after
// a successful restore, so a refused restore leaves the device running. The command returns after
// the reboot has been awaited and can thus take a good while longer than an ordinary object
// access.
int CKora4DriveHandlers::RestoreAndReset(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle, bool factory)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const int ok =
        m_gateway.RestoreDefaultParameters(dcsManager, dcsHandle, transactionHandle, factory, &errorInfo) &&
        m_gateway.ResetDevice(command, dcsManager, dcsHandle, transactionHandle, false, true, kResetMilliseconds,
                              &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CKora4DriveHandlers::Restore(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                 uintptr_t transactionHandle)
{
    return RestoreAndReset(command, dcsManager, dcsHandle, transactionHandle, false);
}

int CKora4DriveHandlers::RestoreFactory(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return RestoreAndReset(command, dcsManager, dcsHandle, transactionHandle, true);
}

int CKora4DriveHandlers::ResetDevice(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // Any value other than 0 asks for the wait. Without it the command may end while the device is
    // still starting, and the host then uses WaitForReboot before it goes on.
    const bool waitForReboot = Base::InputValue<uint32_t>(*command, 0) != 0;
    const int ok = m_gateway.ResetDevice(command, dcsManager, dcsHandle, transactionHandle, false, waitForReboot,
                                         kResetMilliseconds, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CKora4DriveHandlers::WaitForReboot(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                       uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const int ok = m_gateway.WaitForDeviceReboot(command, dcsManager, dcsHandle, transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Reads three counters from subindexes 1 to 3, then one message per slot. A false result may leave
// the history partly filled with the messages read up to then, and the caller reports a count of 0
// in that case.
bool CKora4DriveHandlers::ReadDiagnosisHistory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                               uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (!m_diagnosisHistory)
    {
        return false;
    }
    // The counters are collected locally first. If one of them cannot be read, the function leaves
    // before Reset and the previous history is still whole.
    std::array<uint8_t, 3> counters{};
    for (uint8_t position = 0; position < counters.size(); ++position)
    {
        if (!m_gateway.ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kDiagnosisHistory,
                                       static_cast<uint8_t>(position + 1), &counters[position], errorInfo))
        {
            return false;
        }
    }
    CDiagnosisHistory& history = *m_diagnosisHistory;
    history.Reset();
    history.m_maxMessages = counters[0];
    history.m_newestMessage = counters[1];
    history.m_newestAcknowledgedMessage = counters[2];
    // The message slots end with the last subindex, whatever maximum the device claims.
    const unsigned int endSlot =
        CDiagnosisHistory::kFirstMessageSubIndex + static_cast<unsigned int>(history.m_maxMessages);
    // The slot is wider than a subindex on purpose. With a maximum of 255 the end lies past 255,
    // and an 8-bit counter would wrap to 0 and never reach it; here the second condition ends the
    // loop after subindex 255. A maximum of 0 reads no message at all and counts as success.
    for (unsigned int slot = CDiagnosisHistory::kFirstMessageSubIndex; slot < endSlot && slot <= kLastSubIndex; ++slot)
    {
        std::array<uint8_t, kDiagnosisMessageSize> message{};
        uint32_t bytesRead = 0;
        if (!m_gateway.ReadObject(dcsManager, dcsHandle, transactionHandle, kDiagnosisHistory,
                                  static_cast<uint8_t>(slot), message.data(), kDiagnosisMessageSize, &bytesRead,
                                  errorInfo))
        {
            return false;
        }
        if (bytesRead != kDiagnosisMessageSize)
        {
            // A message of another size is not one the history can hold; the ones before stay.
            m_gateway.SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
            return false;
        }
        SDiagnosisMessage entry;
        // The message is split into its leading value and the word right behind it. Copying with
        // memcpy avoids a misaligned access into the byte array, and the bytes are taken in the
        // order of the host, with no swapping.
        std::memcpy(&entry.m_value, message.data(), sizeof(entry.m_value));
        std::memcpy(&entry.m_word, message.data() + sizeof(entry.m_value), sizeof(entry.m_word));
        history.m_messages.push_back(entry);
    }
    return true;
}

// Returns the 64-bit serial number from a device object of its own. ReadSerialNumber is a
// different command and gives the 32-bit serial number of the identity object.
int CKora4DriveHandlers::GetSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint64_t serialNumber = 0;
    uint32_t bytesRead = 0;
    int ok = m_gateway.ReadObject(dcsManager, dcsHandle, transactionHandle, kSerialNumberObject, 1, &serialNumber,
                                  sizeof(serialNumber), &bytesRead, &errorInfo);
    if (ok && bytesRead != sizeof(serialNumber))
    {
        // Fewer bytes are not a serial number: none is handed out.
        m_gateway.SetGatewayError(ErrorCode::kBadDataSizeReceived, &errorInfo);
        serialNumber = 0;
        ok = 0;
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &serialNumber, sizeof(serialNumber));
    return ok;
}

int CKora4DriveHandlers::ReadNodeId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                    uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t nodeId = 0;
    const int ok =
        m_gateway.ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kNodeIdObject, 0, &nodeId, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // The object is 8 bits wide but the return value is 32, so it is widened here. On failure the
    // host gets 0.
    Base::SetReturnValue(*command, 0, static_cast<uint32_t>(ok ? nodeId : 0));
    return ok;
}

int CKora4DriveHandlers::WriteNodeId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // The host sends 32 bits and the low 8 are written, so the caller has to keep the node id
    // within one byte. This handler neither stores the change nor resets the device; there are
    // separate commands for both.
    const auto nodeId = static_cast<uint8_t>(Base::InputValue<uint32_t>(*command, 0));
    const int ok =
        m_gateway.WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kNodeIdObject, 0, nodeId, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Reads back the object that StartIdentify sets to 1 and StopIdentify to 0. Mode 2 is refused
// because identifying over LSS leaves nothing in this object that could be read.
int CKora4DriveHandlers::IsIdentifying(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                       uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto mode = Base::InputValue<uint8_t>(*command, 0);
    const auto timeout = Base::InputValue<uint16_t>(*command, 5);
    uint32_t identifying = 0;
    int ok = 0;
    if (mode == kIdentifyAny || mode == kIdentifyBoth || mode == kIdentifyObjectMode)
    {
        // The time-out of the handle follows the caller's for this one read; settings that cannot
        // be read are left alone rather than written back as zeros.
        uint32_t baudRate = 0;
        uint32_t savedTimeout = 0;
        const bool settingsRead = dcsManager != nullptr &&
                                  dcsManager->GetProtocolStackSettings(dcsHandle, &baudRate, &savedTimeout, nullptr);
        if (settingsRead)
        {
            // The time-out belongs to the handle and not to the single call, so it has to be put
            // back below. A return between here and there would leave later commands on this
            // handle with the caller's time-out.
            dcsManager->SetProtocolStackSettings(dcsHandle, baudRate, timeout, true, nullptr);
        }
        uint8_t value = 0;
        m_gateway.ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kIdentifyObject, kIdentifySubIndex, &value,
                                  &errorInfo);
        // Only 1 counts as identifying. The value starts at 0, so a read that brings nothing
        // answers no. In mode 3 the command then still succeeds, while modes 1 and 4 fail as soon
        // as an error code was recorded.
        identifying = value == 1 ? 1 : 0;
        ok = mode == kIdentifyObjectMode || errorInfo.GetErrorCode() == 0;
        if (settingsRead)
        {
            dcsManager->SetProtocolStackSettings(dcsHandle, baudRate, savedTimeout, true, nullptr);
        }
    }
    else
    {
        m_gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &identifying, sizeof(identifying));
    return ok;
}

int CKora4DriveHandlers::GetDisableState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t state = 0;
    const int ok = m_gateway.ReadDeviceState(dcsManager, dcsHandle, transactionHandle, &state, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // The mask keeps the bits of the status that tell the states apart and drops the rest, so a
    // state of 0x50 is compared as 0x40. A failed read answers 0, which a host can tell from a
    // real no only by the result.
    const bool disabled = ok != 0 && (state & 0x4F) == CGatewayKMXtoKora4::kStateSwitchOnDisabled;
    Base::SetReturnValue(*command, 0, static_cast<uint32_t>(disabled ? 1 : 0));
    return ok;
}

int CKora4DriveHandlers::GetGatewaySetting(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t code = 0;
    const int ok =
        m_gateway.ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kCanBitRate, 0, &code, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // The device keeps a code and the host gets the bit rate that belongs to it. SetGatewaySetting
    // takes the opposite way with CanBitRateToCode.
    const uint32_t bitRate = ok ? CanBitRateFromCode(code) : 0;
    command->SetReturnParameterData(0, &bitRate, sizeof(bitRate));
    return ok;
}

// Decides on the revision number the host passed in, without asking the device. A refusal is
// recorded as not supported, so StartIdentify can use it directly as the error of the command in
// mode 3.
bool CKora4DriveHandlers::CheckFirmwareVersionAtLeast(uint32_t revisionNumber, CErrorInfo* errorInfo) const
{
    if (revisionNumber >= kObjectIdentifyMinimumRevision)
    {
        return true;
    }
    m_gateway.SetGatewayError(ErrorCode::kFunctionNotSupported, errorInfo);
    return false;
}

bool CKora4DriveHandlers::IsLssIdentifySupported(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                  uint32_t revisionNumber, CErrorInfo* errorInfo) const
{
    if (!RequireManager(dcsManager, errorInfo))
    {
        return false;
    }
    // Both conditions are needed, since LSS is a CANopen service and a high enough revision does
    // not help on another stack. A missing manager has been reported as an internal error before
    // this point.
    if (IsProtocolStack(dcsManager, dcsHandle, kCanOpen) && revisionNumber >= kLssIdentifyMinimumRevision)
    {
        return true;
    }
    m_gateway.SetGatewayError(ErrorCode::kFunctionNotSupported, errorInfo);
    return false;
}

// Addresses one device by its four identity values and waits for it to answer. On success that
// device is in LSS configuration state and the nodes have been told to stop, and they stay so
// until StopIdentify goes through LssLeaveConfiguration.
bool CKora4DriveHandlers::StartLssIdentify(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                            uintptr_t transactionHandle, const uint32_t identity[4],
                                            uint16_t timeout, CErrorInfo* errorInfo)
{
    // Stopped nodes answer LSS but send no other traffic meanwhile; the outcome does not matter.
    m_gateway.DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, 0, kNmtStop, errorInfo);
    // Old frames have to be gone before the request is sent. A leftover answer in the queue would
    // be read below in place of the new one and could pass for a device that never replied.
    if (!FlushLssFrames(dcsManager, dcsHandle, transactionHandle, errorInfo))
    {
        return false;
    }
    // The device compares the four parts one after the other and answers after the last, so all of
    // them must be sent in this order and no answer is read in between.
    for (uint8_t part = 0; part < 4; ++part)
    {
        uint8_t frame[8] = {static_cast<uint8_t>(kLssSwitchSelectiveVendorId + part)};
        for (int byte = 0; byte < 4; ++byte)
        {
            // The value goes out with the lowest byte first. An identity[0] of 0x12345678 gives
            // the frame 40 78 56 34 12 00 00 00, the last three bytes being zero from the
            // initialiser.
            frame[1 + byte] = static_cast<uint8_t>(identity[part] >> (8 * byte));
        }
        if (!m_gateway.DcsSendLssFrame(dcsManager, dcsHandle, transactionHandle, frame, sizeof(frame), errorInfo))
        {
            return false;
        }
    }
    CDvxClock::Sleep(kLssAnswerDelayMilliseconds);
    uint8_t answer[8] = {};
    // A frame alone is not enough: its first byte must be the answer specifier. When another frame
    // arrives the function returns false without setting an error code of its own.
    return m_gateway.DcsReadLssFrame(dcsManager, dcsHandle, transactionHandle, timeout, answer, errorInfo) &&
           answer[0] == kLssSwitchSelectiveAnswer;
}

bool CKora4DriveHandlers::FlushLssFrames(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (!RequireManager(dcsManager, errorInfo))
    {
        return false;
    }
    for (int frames = 0; frames < kMaxFlushedLssFrames; ++frames)
    {
        std::array<uint8_t, 8> frame{};
        // A read that fails is taken as the sign that the queue is empty, and so is the good end
        // of the loop. The short time-out keeps that last, fruitless read from costing much.
        if (!m_gateway.DcsReadLssFrame(dcsManager, dcsHandle, transactionHandle, kLssFlushTimeout, frame.data(), errorInfo))
        {
            return true;
        }
        CDvxClock::Sleep(0);
    }
    // Reached when all 128 reads brought a frame. The queue cannot be called empty then, and
    // StartLssIdentify gives up before it sends anything.
    return false;
}

// Undoes StartLssIdentify in two steps. The first frame puts all LSS devices back into waiting
// state, the second step takes all nodes, addressed as node 0, from stopped to pre-operational. If
// the frame cannot be sent, the nodes are left stopped.
bool CKora4DriveHandlers::LssLeaveConfiguration(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                 uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    const uint8_t frame[8] = {kLssSwitchStateGlobal, 0};
    return m_gateway.DcsSendLssFrame(dcsManager, dcsHandle, transactionHandle, frame, sizeof(frame), errorInfo) &&
           m_gateway.DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, 0, kNmtEnterPreOperational, errorInfo);
}

int CKora4DriveHandlers::IsIdentifySupported(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto mode = Base::InputValue<uint8_t>(*command, 0);
    const uint32_t revisionNumber = Base::InputValue<uint32_t>(*command, 1);
    // The checks' refusals are the answer, not an error of the command.
    CErrorInfo checkErrorInfo;
    uint8_t supported = 0;
    int ok = 1;
    switch (mode)
    {
    case kIdentifyAny:
        // The object way is tried first because it works on any stack. With revision 0x01650000
        // the first check fails and the answer depends on the stack: yes on CANopen, no elsewhere.
        supported = CheckFirmwareVersionAtLeast(revisionNumber, &checkErrorInfo) ||
                    IsLssIdentifySupported(dcsManager, dcsHandle, revisionNumber, &checkErrorInfo);
        break;
    case kIdentifyLss:
        supported = IsLssIdentifySupported(dcsManager, dcsHandle, revisionNumber, &checkErrorInfo);
        break;
    case kIdentifyObjectMode:
        supported = CheckFirmwareVersionAtLeast(revisionNumber, &checkErrorInfo);
        break;
    default:
        // An unknown mode is the one way for this command to fail. An unsupported device is a
        // success with the answer 0.
        ok = 0;
        m_gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        break;
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &supported, sizeof(supported));
    return ok;
}

int CKora4DriveHandlers::StartIdentify(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto mode = Base::InputValue<uint8_t>(*command, 0);
    // Inputs 1 to 4 are the identity in the order that the LSS frames need. The revision is the
    // third of them, input 3 here, whereas IsIdentifySupported takes it from input 1 and
    // StopIdentify from input 2.
    const uint32_t identity[4] = {Base::InputValue<uint32_t>(*command, 1), Base::InputValue<uint32_t>(*command, 2),
                                  Base::InputValue<uint32_t>(*command, 3), Base::InputValue<uint32_t>(*command, 4)};
    const uint32_t revisionNumber = identity[2];
    const auto timeout = Base::InputValue<uint16_t>(*command, 5);
    int ok = 0;
    if (mode == kIdentifyAny || mode == kIdentifyLss || mode == kIdentifyObjectMode)
    {
        // The revision alone makes the choice between the two ways. Once the object way is chosen,
        // a failed write fails the command; LSS is not tried after it.
        const bool byObject = mode != kIdentifyLss && CheckFirmwareVersionAtLeast(revisionNumber, &errorInfo);
        if (byObject)
        {
            ok = m_gateway.WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kIdentifyObject, kIdentifySubIndex, 1,
                                  &errorInfo);
        }
        else if (mode != kIdentifyObjectMode)
        {
            // The support check must come first, as StartLssIdentify begins by stopping all nodes.
            // A device that cannot be identified over LSS would otherwise disturb the whole
            // network for nothing.
            ok = IsLssIdentifySupported(dcsManager, dcsHandle, revisionNumber, &errorInfo) &&
                 StartLssIdentify(dcsManager, dcsHandle, transactionHandle, identity, timeout, &errorInfo);
        }
    }
    else
    {
        m_gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CKora4DriveHandlers::StopIdentify(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto mode = Base::InputValue<uint8_t>(*command, 0);
    const uint32_t revisionNumber = Base::InputValue<uint32_t>(*command, 2);
    int ok = 0;
    // The range check relies on the modes being the consecutive numbers 1 to 4.
    if (mode >= kIdentifyAny && mode <= kIdentifyBoth)
    {
        bool objectWritten = false;
        // In mode 4 this is only the first attempt. At revision 0x01650000 the object is not
        // written, objectWritten stays false and the LSS way follows. At 0x01700000 with a
        // successful write, LSS is left out.
        if (mode != kIdentifyLss && CheckFirmwareVersionAtLeast(revisionNumber, &errorInfo))
        {
            objectWritten = m_gateway.WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kIdentifyObject,
                                             kIdentifySubIndex, 0, &errorInfo) != 0;
            ok = objectWritten;
        }
        // The LSS way: mode 2 always, mode 1 when the object way is not there, mode 4 when the
        // object write did not succeed.
        const bool tryLss = mode == kIdentifyLss || (mode == kIdentifyAny && revisionNumber < kObjectIdentifyMinimumRevision) ||
                            (mode == kIdentifyBoth && !objectWritten);
        if (tryLss && IsLssIdentifySupported(dcsManager, dcsHandle, revisionNumber, &errorInfo))
        {
            // This result replaces that of the object way. It can only replace a failure, because
            // LSS is not tried once the object has been written.
            ok = LssLeaveConfiguration(dcsManager, dcsHandle, transactionHandle, &errorInfo);
        }
    }
    else
    {
        m_gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Common body of the identity readers. Over EtherCAT the value comes from the slave's SII EEPROM,
// over any other stack from the identity object, so subIndex and siiWord must name the same value
// in both places. An unknown stack goes the object way.
int CKora4DriveHandlers::ReadIdentityValue(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle, uint8_t subIndex,
                                            uint32_t siiWord)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t value = 0;
    const int ok =
        IsProtocolStack(dcsManager, dcsHandle, kEtherCat)
            ? m_gateway.ReadSiiEeprom(dcsManager, dcsHandle, transactionHandle, siiWord, &value, sizeof(value), &errorInfo)
            : m_gateway.ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kIdentity, subIndex, &value,
                               &errorInfo);
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &value, sizeof(value));
    return ok;
}

int CKora4DriveHandlers::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    return ReadIdentityValue(command, dcsManager, dcsHandle, transactionHandle, 1, kVendorIdSiiWord);
}

int CKora4DriveHandlers::ReadProductCode(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadIdentityValue(command, dcsManager, dcsHandle, transactionHandle, 2, 10);
}

int CKora4DriveHandlers::ReadRevisionNumber(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                             uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadIdentityValue(command, dcsManager, dcsHandle, transactionHandle, 3, 12);
}

int CKora4DriveHandlers::ReadSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadIdentityValue(command, dcsManager, dcsHandle, transactionHandle, 4, 14);
}

int CKora4DriveHandlers::ReadDeviceType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t deviceType = 0;
    // An EtherCAT slave gives its device type nowhere: the command fails without a code.
    const int ok = !IsProtocolStack(dcsManager, dcsHandle, kEtherCat) &&
                   m_gateway.ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x1000, 0, &deviceType, &errorInfo);
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &deviceType, sizeof(deviceType));
    return ok;
}

// Over EtherCAT the name is a string in the SII, found through the general category; over other
// stacks it is read from object 0x1008. On failure an empty name of length 0 is returned.
int CKora4DriveHandlers::ReadDeviceName(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    CStdStr name;
    int ok = 0;
    if (IsProtocolStack(dcsManager, dcsHandle, kEtherCat))
    {
        uint8_t general[kSiiGeneralCategoryLength] = {};
        // The category has to be read first, since its byte at offset 2 is the number of the
        // string to fetch. If the category cannot be read, the && keeps a string number of 0 from
        // being looked up.
        ok = m_gateway.ReadSiiCategory(dcsManager, dcsHandle, transactionHandle, kSiiGeneralCategory, general, sizeof(general),
                             &errorInfo) &&
             m_gateway.ReadSiiString(dcsManager, dcsHandle, transactionHandle, general[2], &name, &errorInfo);
    }
    else
    {
        // The name is read the segmented way first; a device that refuses that gets the
        // expedited read of 4 bytes.
        char buffer[kDeviceNameLength + 1] = {};
        uint32_t bytesRead = 0;
        ok = m_gateway.ReadObject(dcsManager, dcsHandle, transactionHandle, 0x1008, 0, buffer, kDeviceNameLength, &bytesRead,
                        &errorInfo) &&
             bytesRead <= kDeviceNameLength;
        if (!ok)
        {
            // Clears what the first attempt may have left, so that bytes of a broken transfer do
            // not end up behind the 4 bytes of the second.
            std::memset(buffer, 0, sizeof(buffer));
            ok = m_gateway.ReadObject(dcsManager, dcsHandle, transactionHandle, 0x1008, 0, buffer, kExpeditedLength, &bytesRead,
                            &errorInfo) &&
                 bytesRead <= kExpeditedLength;
        }
        if (ok)
        {
            // The device may or may not send a terminating zero. strnlen stops at the first zero
            // or at the bytes read, whichever comes first: 4 bytes holding A, B, 0, 0 give a name
            // of length 2, and 4 bytes without a zero give all 4.
            name.assign(buffer, strnlen(buffer, bytesRead));
        }
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, name.data(), static_cast<uint32_t>(name.size()));
    return ok;
}

int CKora4DriveHandlers::ReadStationId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t stationId = 0;
    uint16_t lengthRead = 0;
    // The station address lies in a register of the EtherCAT slave and not in an object, so the
    // access goes through the manager and needs the check first. On failure the host gets whatever
    // stationId holds, 0 unless the read changed it.
    const int ok = RequireManager(dcsManager, &errorInfo) &&
                   m_gateway.DcsReadRegister(dcsManager, dcsHandle, transactionHandle, kStationAddressRegister,
                                   sizeof(stationId), &stationId, &lengthRead, &errorInfo);
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &stationId, sizeof(stationId));
    return ok;
}

int CKora4DriveHandlers::WriteStationId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto stationId = Base::InputValue<uint16_t>(*command, 0);
    uint16_t lengthWritten = 0;
    const int ok = RequireManager(dcsManager, &errorInfo) &&
                   m_gateway.DcsWriteRegister(dcsManager, dcsHandle, transactionHandle, kStationAddressRegister,
                                    sizeof(stationId), &stationId, &lengthWritten, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CKora4DriveHandlers::ReadTransferRate(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t transferRate = 0;
    // How the rate is found is left to the gateway, and the handler only carries the value.
    // WriteTransferRate is its counterpart and likewise passes the rate on unchecked.
    const int ok = m_gateway.GetTransferRate(dcsManager, dcsHandle, transactionHandle, &transferRate, &errorInfo);
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &transferRate, sizeof(transferRate));
    return ok;
}

int CKora4DriveHandlers::WriteTransferRate(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint32_t transferRate = Base::InputValue<uint32_t>(*command, 0);
    const int ok = m_gateway.SetTransferRate(dcsManager, dcsHandle, transactionHandle, transferRate, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Sets the CAN bit rate of a device that is reached over one of the two serial stacks, and brings
// its interface time-out in line with the stack. Both settings are read before they are written,
// so a call that finds them right ends without a store or a reset.
int CKora4DriveHandlers::SetGatewaySetting(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint32_t bitRate = Base::InputValue<uint32_t>(*command, 0);
    const uint16_t code = CanBitRateToCode(bitRate);
    int ok = 0;
    if (!IsProtocolStack(dcsManager, dcsHandle, kZeltoRs232) && !IsProtocolStack(dcsManager, dcsHandle, kZeltoSerialV2))
    {
        m_gateway.SetGatewayError(ErrorCode::kFunctionNotSupported, &errorInfo);
    }
    else if (CanBitRateFromCode(code) != bitRate)
    {
        // A rate without a code of its own would be written as another rate.
        m_gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    else
    {
        bool changed = false;
        uint8_t currentCode = 0;
        ok = m_gateway.ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kCanBitRate, 0, &currentCode, &errorInfo);
        if (ok && currentCode != code)
        {
            ok = m_gateway.WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kCanBitRate, 0,
                                  static_cast<uint8_t>(code), &errorInfo);
            changed = true;
        }
        if (ok)
        {
            uint32_t baudRate = 0;
            uint32_t timeout = 0;
            // The time-out is looked at even if the rate was right already. With a stack time-out
            // of 500 the device should hold 475; if it does, nothing is written, otherwise
            // AdaptInterfaceTimeout is called.
            const uint16_t wanted = dcsManager->GetProtocolStackSettings(dcsHandle, &baudRate, &timeout, nullptr)
                                        ? DeviceInterfaceTimeout(timeout)
                                        : 0;
            uint16_t current = 0;
            ok = m_gateway.ReadInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, &current);
            if (ok && current != wanted)
            {
                ok = m_gateway.AdaptInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, &errorInfo);
                changed = true;
            }
        }
        // One store and one reset cover both settings, which is why they wait until both are done.
        // The store must come first, since the reset would lose values that were not stored yet,
        // and it is skipped if an earlier step failed.
        if (ok && changed)
        {
            ok = m_gateway.StoreAllParameters(dcsManager, dcsHandle, transactionHandle, &errorInfo) &&
                 m_gateway.ResetDevice(command, dcsManager, dcsHandle, transactionHandle, false, true,
                             kResetMilliseconds, &errorInfo);
        }
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}
