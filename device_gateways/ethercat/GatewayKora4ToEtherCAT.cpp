#include "device_gateways/ethercat/GatewayKora4ToEtherCAT.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "device_gateways/ethercat/EtherCatCommandFields.h"
#include "device_gateways/ethercat/EtherCatSdoRequests.h"
#include "device_gateways/ethercat/EtherCatStackTimeout.h"
#include "protocol/ProtocolStackManager.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace
{
using EtherCatCommandFields::Input;
using EtherCatCommandFields::InputBytes;
using EtherCatCommandFields::Return;
using EtherCatSdoRequests::ExpectDownloadResponse;
using EtherCatSdoRequests::InitiateUploadData;
using EtherCatSdoRequests::ObjectRequest;
using EtherCatSdoRequests::SameCommandAndObject;
using EtherCat = CCommand_PS_EtherCAT;
using SRequest = CEtherCatSdoExchange::SRequest;
using EOutcome = CEtherCatSdoExchange::EOutcome;

constexpr const char* kClassName = "CGatewayKora4ToEtherCAT";
constexpr const char* kProducerName = "GatewayKora4ToEtherCAT";
constexpr int kDeviceLogLayerType = 1;
constexpr uint8_t kFiller = 0xBA;
constexpr uint16_t kFixedLength = 10;
constexpr uint16_t kSegmentHeader = 3;
constexpr uint16_t kSegmentOverhead = 9;
// The mailbox header and the 10 bytes of an SDO initiate.
constexpr uint16_t kSmallestMailbox = 16;
constexpr uint8_t kToggleBit = 0x01;
constexpr uint8_t kLastSegmentBit = 0x02;
constexpr uint8_t kSdoToggle = 0x10;

constexpr SEtherCatSdoTraits kKora4Traits = {
    .gatewayClass = EEtherCatGatewayClass::Kora4,
    .checkLevelName = kProducerName,
    .minimumMailboxLength = kFixedLength,
};

constexpr SEtherCatFoeTraits kKora4FileTraits = {
    .readFile = CGatewayKora4ToEtherCAT::kReadFile,
    .writeFile = CGatewayKora4ToEtherCAT::kWriteFile,
    .initiateSegmentedWriteFile = CGatewayKora4ToEtherCAT::kInitiateSegmentedWriteFile,
    .initiateSegmentedReadFile = CGatewayKora4ToEtherCAT::kInitiateSegmentedReadFile,
    .segmentWriteFile = CGatewayKora4ToEtherCAT::kSegmentWriteFile,
    .segmentReadFile = CGatewayKora4ToEtherCAT::kSegmentReadFile,
    .readRequestName = "FoE - ReadRequest",
    .writeRequestName = "FoE - WriteRequest",
    .receiveAckName = "FoE - ReadAckRequest",
    .sendAckName = "FoE - WriteAckRequest",
    .receiveDataName = "FoE - ReadDataRequest",
    .sendDataName = "FoE - WriteDataRequest",
    .minimumRequestLength = 7,
    .minimumAckLength = 6,
};

void LogLine(const char* prefix, const char* word, bool lineFeed)
{
    Log(LogTypeInfo, CCommunicationMessageLevel(kDeviceLogLayerType),
        CStdStr(std::string(prefix) + word + (lineFeed ? "\n" : "")));
}
}

const CGatewayKora4ToEtherCAT::SHandler CGatewayKora4ToEtherCAT::kHandlers[] = {
    {kReadObject, &CGatewayKora4ToEtherCAT::ReadObject},
    {kInitiateSegmentedRead, &CGatewayKora4ToEtherCAT::InitiateSegmentedRead},
    {kSegmentedRead, &CGatewayKora4ToEtherCAT::SegmentRead},
    {kWriteObject, &CGatewayKora4ToEtherCAT::WriteObject},
    {kInitiateSegmentedWrite, &CGatewayKora4ToEtherCAT::InitiateSegmentedWrite},
    {kSegmentedWrite, &CGatewayKora4ToEtherCAT::SegmentWrite},
    {kAbortTransfer, &CGatewayKora4ToEtherCAT::AbortTransfer},
    {kReadRegister, &CGatewayKora4ToEtherCAT::ReadEscRegister},
    {kWriteRegister, &CGatewayKora4ToEtherCAT::WriteEscRegister},
    {kInitEsm, &CGatewayKora4ToEtherCAT::InitEsm},
    {kChangeEsmState, &CGatewayKora4ToEtherCAT::ChangeEsmState},
    {kGetEsmState, &CGatewayKora4ToEtherCAT::GetEsmState},
    {kReadFile, &CGatewayKora4ToEtherCAT::FileCommand},
    {kWriteFile, &CGatewayKora4ToEtherCAT::FileCommand},
    {kInitiateSegmentedWriteFile, &CGatewayKora4ToEtherCAT::FileCommand},
    {kInitiateSegmentedReadFile, &CGatewayKora4ToEtherCAT::FileCommand},
    {kSegmentWriteFile, &CGatewayKora4ToEtherCAT::FileCommand},
    {kSegmentReadFile, &CGatewayKora4ToEtherCAT::FileCommand},
};

CGatewayKora4ToEtherCAT::CGatewayKora4ToEtherCAT() : m_exchange(kKora4Traits), m_files(m_exchange, kKora4FileTraits)
{
    auto unlock = std::make_unique<CCommand_PS_EtherCAT>(EtherCat::kUnlockMailboxService);
    unlock->SetJournalingFlag(0);
    m_unlockCommand = AddProtocolCommand(std::move(unlock));
    SetAbortCommand(m_unlockCommand);
    InitErrorHandling();
}

CGatewayKora4ToEtherCAT::~CGatewayKora4ToEtherCAT() = default;

std::unique_ptr<CGateway> CGatewayKora4ToEtherCAT::Clone() const
{
    return CloneAs<CGatewayKora4ToEtherCAT>();
}

bool CGatewayKora4ToEtherCAT::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

int CGatewayKora4ToEtherCAT::SetLayerParameterStack(CCommandRoot* command)
{
    CLayerParameterStack handedDown;
    if (!GetHandedDownStack(command, handedDown))
    {
        return 0;
    }
    m_exchange.SetLayerParameterStack(handedDown);
    m_registers.SetLayerParameterStack(handedDown);
    // The unlock service releases the locks of the same owner.
    return CGatewayDCStoPS::SetLayerParameterStack(command);
}

int CGatewayKora4ToEtherCAT::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                            uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    auto* manager = dynamic_cast<CProtocolStackManager*>(lowerLayer);
    if (!IsAccepted(command, lowerLayer) || lowerLayer == nullptr || manager == nullptr)
    {
        return 0;
    }
    const CEtherCatStackTimeout stackTimeout(*command, *manager, lowerLayerHandle);
    TraceCommand(*command, kClassName, 0);
    bool result = false;
    for (const SHandler& entry : kHandlers)
    {
        if (entry.commandId == command->GetCommandId())
        {
            result = (this->*entry.handler)(*command, SEtherCatTarget{manager, lowerLayerHandle, transactionHandle});
            break;
        }
    }
    TraceCommand(*command, kClassName, 1);
    return result ? 1 : 0;
}

void CGatewayKora4ToEtherCAT::SetGatewayFailure(uint32_t code, CErrorInfo& errorInfo) const
{
    SetGatewayError(code, errorInfo);
}

void CGatewayKora4ToEtherCAT::RefreshMailboxConfiguration()
{
    if (!m_stateMachine)
    {
        return;
    }
    const bool boot = m_esmState == EsmState::kBoot;
    const uint64_t write = boot ? m_stateMachine->GetBootWriteMailbox() : m_stateMachine->GetStandardWriteMailbox();
    const uint64_t read = boot ? m_stateMachine->GetBootReadMailbox() : m_stateMachine->GetStandardReadMailbox();
    m_mailboxes.writeStart = static_cast<uint16_t>(write & 0xFFFF);
    m_mailboxes.writeSize = static_cast<uint16_t>(write >> 16 & 0xFFFF);
    m_mailboxes.readStart = static_cast<uint16_t>(read & 0xFFFF);
    m_mailboxes.readSize = static_cast<uint16_t>(read >> 16 & 0xFFFF);
}

bool CGatewayKora4ToEtherCAT::BeginExchange(CCommandRoot& command, uint16_t& station, CErrorInfo& errorInfo)
{
    RefreshMailboxConfiguration();
    station = 0;
    CEtherCatEscRegisterRequests::GetStationId(*this, &command, &station);
    if (m_mailboxes.writeSize < kSmallestMailbox || m_mailboxes.readSize < kSmallestMailbox)
    {
        // A mailbox without room for an SDO initiate behind its header carries no CoE.
        SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
        return false;
    }
    return true;
}

void CGatewayKora4ToEtherCAT::Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, uint32_t code)
{
    command.SetResult(ok ? 1 : 0, &errorInfo);
    Return<uint32_t>(command, 0, code);
}

void CGatewayKora4ToEtherCAT::ReleaseLocks(CCommandRoot& command, const SEtherCatTarget& target)
{
    m_exchange.UnlockMailbox(target, *m_unlockCommand);
    Unlock(&command);
}

CEtherCatSdoExchange::SResult CGatewayKora4ToEtherCAT::Exchange(const SEtherCatTarget& target,
                                                                const CCommandRoot& command, uint16_t station,
                                                                const SRequest& request, bool& matched,
                                                                uint32_t& abortCode, CErrorInfo& errorInfo)
{
    auto result = m_exchange.Exchange(target, m_mailboxes, station, command.GetTimeout(), request,
                                      m_errorHandling ? m_errorHandling->GetProducer() : nullptr);
    matched = result.outcome == EOutcome::Matched;
    abortCode = result.abortCode;
    errorInfo = result.errorInfo;
    return result;
}

bool CGatewayKora4ToEtherCAT::RunObjectCommand(CCommandRoot& command, const char* word, bool segment,
                                               const ObjectExchange& exchange, const std::function<void(bool)>& finish)
{
    LogLine("Begin Command: ", word, true);
    if (!(segment ? CheckLock(&command) : Lock(&command)))
    {
        return false;
    }
    uint16_t station = 0;
    CErrorInfo errorInfo;
    uint32_t code = 0;
    const bool ok = BeginExchange(command, station, errorInfo) && exchange(station, code, errorInfo);
    Finish(command, ok, errorInfo, code);
    finish(ok);
    LogLine("End Command: ", word, false);
    return ok;
}

bool CGatewayKora4ToEtherCAT::ReadObject(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const uint32_t length = std::min<uint32_t>(Input<uint32_t>(command, 2), 4);
    std::vector<uint8_t> data;
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        SRequest request = ObjectRequest(EtherCat::kSdoUploadExpeditedRequest, 0x40, index, subIndex, 0);
        request.echo = {0xF0, true, false};
        request.responseId = EtherCat::kSdoUploadExpeditedResponse;
        request.expected.command = static_cast<uint8_t>(0x43 | ((4 - length) & 3) << 2);
        CEtherCatSdoExchange::ExpectExpeditedUpload(request);
        bool ok = false;
        const auto result = Exchange(target, command, station, request, ok, code, errorInfo);
        // The bytes the slave sent, however many the caller asked for.
        data.assign(ok ? std::min(length, CEtherCatSdoExchange::ExpeditedCount(result.answer.command)) : 0, 0);
        for (uint32_t i = 0; i < data.size(); ++i)
        {
            data[i] = static_cast<uint8_t>(result.answer.value >> (8 * i));
        }
        return ok;
    };
    return RunObjectCommand(command, "ReadObject", false, exchange, [&](bool) {
        command.SetReturnParameterData(1, data.data(), static_cast<uint32_t>(data.size()));
        ReleaseLocks(command, target);
    });
}

bool CGatewayKora4ToEtherCAT::InitiateSegmentedRead(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    bool sent = false;
    uint16_t station = 0;
    uint32_t abortCode = 0;
    uint32_t completeSize = 0;
    uint32_t remaining = CEtherCatSdoExchange::kUnknownSize;
    std::vector<uint8_t> data;
    const auto exchange = [&](uint16_t address, uint32_t& code, CErrorInfo& errorInfo) {
        sent = true;
        station = address;
        SRequest request = ObjectRequest(EtherCat::kSdoUploadNormalRequest, 0x40, index, subIndex, 0);
        request.echo = {0xF0, true, false};
        request.responseId = EtherCat::kSdoUploadNormalResponse;
        request.expected.command = 0x41;
        request.expected.data.assign(CEtherCatSdoExchange::kNormalDataSize, kFiller);
        request.expectedLength = static_cast<uint16_t>(kFixedLength + CEtherCatSdoExchange::kNormalDataSize);
        request.matches = SameCommandAndObject;
        bool ok = false;
        const auto result = Exchange(target, command, station, request, ok, code, errorInfo);
        abortCode = code;
        if (ok)
        {
            completeSize = result.answer.value;
            data = InitiateUploadData(result);
            remaining = CEtherCatSdoExchange::RemainingAfterInitiate(result.answer, static_cast<uint32_t>(data.size()));
        }
        return ok;
    };
    return RunObjectCommand(command, "InitiateSegmentedRead", false, exchange, [&](bool ok) {
        const auto dataRead = static_cast<uint32_t>(data.size());
        Return<uint32_t>(command, 1, completeSize);
        Return<uint32_t>(command, 2, dataRead);
        command.SetReturnParameterData(3, data.data(), dataRead);
        if (!ok)
        {
            if (sent)
            {
                // The slave's own code, or the time-out's when it never answered.
                m_exchange.AbortTransfer(target, m_mailboxes, station, index, subIndex,
                                         abortCode != 0 ? abortCode : CEtherCatSdoExchange::kSdoTimedOut);
            }
            Unlock(&command);
        }
        else if (dataRead >= completeSize)
        {
            ReleaseLocks(command, target);
        }
        else
        {
            m_transferIndex = index;
            m_transferSubIndex = subIndex;
            m_transferRemaining = remaining;
        }
    });
}

bool CGatewayKora4ToEtherCAT::SegmentRead(CCommandRoot& command, const SEtherCatTarget& target)
{
    const uint8_t toggle = Input<uint8_t>(command, 0) & kToggleBit;
    bool last = false;
    std::vector<uint8_t> data;
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        SRequest request;
        request.requestId = EtherCat::kSdoUploadSegmentRequest;
        request.record.command = static_cast<uint8_t>(0x60 | toggle << 4);
        request.record.data.assign(7, 0);
        request.echo = {0xF0, false, false};
        request.index = m_transferIndex;
        request.subIndex = m_transferSubIndex;
        request.responseId = EtherCat::kSdoUploadSegmentResponse;
        // The segment's size and last bit are the slave's: the object may be shorter or longer
        // than the bytes the caller expects.
        request.expected.command = static_cast<uint8_t>(toggle << 4);
        request.expected.data.assign(CEtherCatSdoExchange::kSegmentDataSize, kFiller);
        request.expectedLength = static_cast<uint16_t>(kSegmentHeader + CEtherCatSdoExchange::kSegmentDataSize);
        request.logChecks = true;
        CEtherCatSdoExchange::ExpectUploadSegment(request, m_transferRemaining);
        bool matched = false;
        const auto result = Exchange(target, command, station, request, matched, code, errorInfo);
        if (matched && result.mailbox.length < kFixedLength)
        {
            SetGatewayFailure(ErrorCode::kBadDataSizeReceived, errorInfo);
            return false;
        }
        if (matched)
        {
            last = (result.answer.command & 1) != 0;
            CEtherCatSdoExchange::TakeSegment(result, data, m_transferRemaining);
        }
        return matched;
    };
    return RunObjectCommand(command, "SegmentRead", true, exchange, [&](bool ok) {
        Return<uint8_t>(command, 1, static_cast<uint8_t>(toggle | (ok && last ? kLastSegmentBit : 0)));
        Return<uint32_t>(command, 2, static_cast<uint32_t>(data.size()));
        command.SetReturnParameterData(3, data.data(), static_cast<uint32_t>(data.size()));
        if (!ok || last)
        {
            ReleaseLocks(command, target);
        }
    });
}

bool CGatewayKora4ToEtherCAT::WriteObject(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const auto dataSize = Input<uint32_t>(command, 3);
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        if (dataSize == 0)
        {
            // Nothing to write: an expedited download of no bytes would write four filler bytes.
            SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
            return false;
        }
        const uint32_t length = std::min<uint32_t>(dataSize, 4);
        std::vector<uint8_t> given = InputBytes(command, 2);
        given.resize(4, 0);
        uint32_t value = 0;
        std::memcpy(&value, given.data(), sizeof(value));
        SRequest request = ObjectRequest(EtherCat::kSdoDownloadExpeditedRequest,
                                         static_cast<uint8_t>(0x23 | ((4 - length) & 3) << 2), index, subIndex, value);
        request.echo = {0xFF, true, false};
        ExpectDownloadResponse(request, EtherCat::kSdoDownloadExpeditedResponse);
        bool ok = false;
        Exchange(target, command, station, request, ok, code, errorInfo);
        return ok;
    };
    return RunObjectCommand(command, "WriteObject", false, exchange, [&](bool) { ReleaseLocks(command, target); });
}

bool CGatewayKora4ToEtherCAT::InitiateSegmentedWrite(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const auto completeSize = Input<uint32_t>(command, 2);
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        SRequest request = ObjectRequest(EtherCat::kSdoDownloadNormalRequest, 0x21, index, subIndex, completeSize);
        request.echo = {0xFF, true, true};
        ExpectDownloadResponse(request, EtherCat::kSdoDownloadNormalResponse);
        bool ok = false;
        Exchange(target, command, station, request, ok, code, errorInfo);
        return ok;
    };
    return RunObjectCommand(command, "InitiateSegmentedWrite", false, exchange, [&](bool ok) {
        if (!ok || completeSize == 0)
        {
            ReleaseLocks(command, target);
            return;
        }
        m_transferIndex = index;
        m_transferSubIndex = subIndex;
    });
}

bool CGatewayKora4ToEtherCAT::SegmentWrite(CCommandRoot& command, const SEtherCatTarget& target)
{
    const uint8_t control = Input<uint8_t>(command, 0);
    const uint8_t toggle = control & kToggleBit;
    const std::vector<uint8_t> given = InputBytes(command, 1);
    bool last = false;
    size_t count = 0;
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        // A segment never holds more than its buffer, whatever the mailbox.
        const size_t capacity =
            std::min<size_t>(m_mailboxes.writeSize - kSegmentOverhead, CEtherCatSdoExchange::kSegmentDataSize);
        count = std::min(given.size(), capacity);
        last = (control & kLastSegmentBit) != 0 && count == given.size();
        SRequest request;
        request.requestId = EtherCat::kSdoDownloadSegmentRequest;
        request.record.command =
            static_cast<uint8_t>(toggle << 4 | (count < 7 ? 7 - count : 0) << 1 | (last ? 1 : 0));
        request.record.data.assign(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(count));
        request.record.data.resize(std::max<size_t>(count, 7), 0);
        request.dataLength = static_cast<uint16_t>(count <= 7 ? kFixedLength : count + kSegmentHeader);
        request.echo = {0xFF, false, false};
        request.index = m_transferIndex;
        request.subIndex = m_transferSubIndex;
        request.responseId = EtherCat::kSdoDownloadSegmentResponse;
        request.expected.command = static_cast<uint8_t>(0x20 | toggle << 4);
        request.expected.data.assign(7, kFiller);
        request.matches = [](const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer) {
            return ((expected.command ^ answer.command) & 0xF0) == 0;
        };
        bool ok = false;
        Exchange(target, command, station, request, ok, code, errorInfo);
        return ok;
    };
    return RunObjectCommand(command, "SegmentWrite", true, exchange, [&](bool ok) {
        Return<uint8_t>(command, 1, static_cast<uint8_t>(toggle | (last ? kLastSegmentBit : 0)));
        Return<uint32_t>(command, 2, static_cast<uint32_t>(ok ? count : 0));
        if (!ok || last)
        {
            ReleaseLocks(command, target);
        }
    });
}

bool CGatewayKora4ToEtherCAT::AbortTransfer(CCommandRoot& command, const SEtherCatTarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    LogLine("Begin Command: ", "AbortTransfer", true);
    uint16_t station = 0;
    CErrorInfo errorInfo;
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const auto abortCode = Input<uint32_t>(command, 2);
    bool ok = false;
    if (BeginExchange(command, station, errorInfo))
    {
        SRequest request = ObjectRequest(EtherCat::kAbortSdoTransferRequest, CEtherCatMailboxCommands::kSdoAbort,
                                         index, subIndex, abortCode);
        request.echo = {static_cast<uint8_t>(~kSdoToggle), true, false};
        bool sent = false;
        uint32_t unused = 0;
        Exchange(target, command, station, request, sent, unused, errorInfo);
        ok = sent && abortCode == 0;
        if (sent && abortCode != 0)
        {
            errorInfo.SetErrorWithProducer(abortCode, nullptr);
        }
    }
    LogLine("End Command: ", "AbortTransfer", false);
    command.SetResult(ok ? 1 : 0, &errorInfo);
    ReleaseLocks(command, target);
    return ok;
}

bool CGatewayKora4ToEtherCAT::FileCommand(CCommandRoot& command, const SEtherCatTarget& target)
{
    return m_files.ProcessFileCommand(command, target, *this,
                                      [this] {
                                          RefreshMailboxConfiguration();
                                          return m_mailboxes;
                                      },
                                      *m_unlockCommand);
}
