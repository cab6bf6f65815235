#include "device_gateways/ethercat/GatewayEtherCatFixedMailbox.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "device_gateways/ethercat/EtherCatCommandFields.h"
#include "device_gateways/ethercat/EtherCatEscRegisterAccess.h"
#include "device_gateways/ethercat/EtherCatSdoRequests.h"
#include "device_gateways/ethercat/EtherCatStackTimeout.h"
#include "protocol/ProtocolStackManager.h"

#include <algorithm>
#include <cstring>
#include <string>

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
using SResult = CEtherCatSdoExchange::SResult;
using EOutcome = CEtherCatSdoExchange::EOutcome;

constexpr int kDeviceLogLayerType = 1;
constexpr uint8_t kFiller = 0xBA;
constexpr uint16_t kFixedLength = 10;
constexpr uint16_t kSegmentHeader = 3;
constexpr uint16_t kSegmentOverhead = 9;
// The mailbox header and the 10 bytes of an SDO initiate.
constexpr uint16_t kInitiateOverhead = 16;
constexpr uint8_t kToggleBit = 0x01;
constexpr uint8_t kSdoToggle = 0x10;
constexpr uint8_t kCompleteAccess = 0x10;

void LogText(const std::string& text)
{
    Log(LogTypeInfo, CCommunicationMessageLevel(kDeviceLogLayerType), CStdStr(text));
}

// An upload request, with complete access (command bit 4, subindex 0) when asked.
SRequest UploadRequest(uint32_t requestId, uint16_t index, uint8_t subIndex, bool completeAccess)
{
    SRequest request = ObjectRequest(requestId, static_cast<uint8_t>(0x40 | (completeAccess ? kCompleteAccess : 0)),
                                     index, completeAccess ? 0 : subIndex, 0);
    request.echo = {0xF0, true, false};
    request.matches = SameCommandAndObject;
    return request;
}

// A SyncManager image's length.
uint64_t MailboxLength(uint64_t image)
{
    return image >> 16 & 0xFFFF;
}

bool IsEsmState(uint16_t state)
{
    return state == EsmState::kInit || state == EsmState::kPreOperational || state == EsmState::kBoot ||
           state == EsmState::kSafeOperational || state == EsmState::kOperational;
}
}

const CGatewayEtherCatFixedMailbox::SHandler CGatewayEtherCatFixedMailbox::kHandlers[] = {
    {kReadObject, &CGatewayEtherCatFixedMailbox::ReadObject},
    {kWriteObject, &CGatewayEtherCatFixedMailbox::WriteObject},
    {kInitiateSegmentedRead, &CGatewayEtherCatFixedMailbox::InitiateSegmentedRead},
    {kInitiateSegmentedWrite, &CGatewayEtherCatFixedMailbox::InitiateSegmentedWrite},
    {kSegmentRead, &CGatewayEtherCatFixedMailbox::SegmentRead},
    {kSegmentWrite, &CGatewayEtherCatFixedMailbox::SegmentWrite},
    {kAbortTransfer, &CGatewayEtherCatFixedMailbox::AbortTransfer},
    {kReadRegister, &CGatewayEtherCatFixedMailbox::ReadEscRegister},
    {kWriteRegister, &CGatewayEtherCatFixedMailbox::WriteEscRegister},
    {kInitEsm, &CGatewayEtherCatFixedMailbox::InitEsm},
    {kChangeEsmState, &CGatewayEtherCatFixedMailbox::ChangeEsmState},
};

CGatewayEtherCatFixedMailbox::CGatewayEtherCatFixedMailbox(const SEtherCatFixedMailboxFamily& family)
    : m_family(family), m_exchange(family.traits), m_registers(family.traits.gatewayClass)
{
    if (family.files != nullptr)
    {
        m_files = std::make_unique<CEtherCatFoeTransfer>(m_exchange, *family.files);
    }
    auto unlock = std::make_unique<CCommand_PS_EtherCAT>(EtherCat::kUnlockMailboxService);
    if (!family.journaledUnlock)
    {
        unlock->SetJournalingFlag(0);
    }
    m_unlockCommand = AddProtocolCommand(std::move(unlock));
    SetAbortCommand(m_unlockCommand);
    InitErrorHandling();
}

CGatewayEtherCatFixedMailbox::~CGatewayEtherCatFixedMailbox() = default;

bool CGatewayEtherCatFixedMailbox::InitErrorHandling()
{
    return StampProducer(m_family.producerName);
}

int CGatewayEtherCatFixedMailbox::SetLayerParameterStack(CCommandRoot* command)
{
    CLayerParameterStack handedDown;
    if (!GetHandedDownStack(command, handedDown))
    {
        return 0;
    }
    m_exchange.SetLayerParameterStack(handedDown);
    m_registers.SetLayerParameterStack(handedDown);
    return CGatewayDCStoPS::SetLayerParameterStack(command);
}

int CGatewayEtherCatFixedMailbox::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                                 uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    auto* manager = dynamic_cast<CProtocolStackManager*>(lowerLayer);
    if (!IsAccepted(command, lowerLayer) || lowerLayer == nullptr || manager == nullptr)
    {
        return 0;
    }
    const CEtherCatStackTimeout stackTimeout(*command, *manager, lowerLayerHandle);
    TraceCommand(*command, m_family.className, 0);
    bool result = false;
    const SEtherCatTarget target{manager, lowerLayerHandle, transactionHandle};
    const uint32_t offset = command->GetCommandId() - m_family.commandBase;
    if (m_files && m_files->Serves(command->GetCommandId()))
    {
        result = m_files->ProcessFileCommand(*command, target, *this, [this] { return m_mailboxes; },
                                             *m_unlockCommand);
    }
    else
    {
        for (const SHandler& entry : kHandlers)
        {
            if (entry.offset == offset)
            {
                result = (this->*entry.handler)(*command, target);
                break;
            }
        }
    }
    TraceCommand(*command, m_family.className, 1);
    return result ? 1 : 0;
}

void CGatewayEtherCatFixedMailbox::LogBegin(const char* word) const
{
    LogText(std::string("Begin Command: ") + word + (m_family.traits.beginLineFeed ? "\n" : ""));
}

void CGatewayEtherCatFixedMailbox::LogEnd(const char* word)
{
    LogText(std::string("End Command: ") + word);
}

void CGatewayEtherCatFixedMailbox::SetGatewayFailure(uint32_t code, CErrorInfo& errorInfo) const
{
    SetGatewayError(code, errorInfo);
}

void CGatewayEtherCatFixedMailbox::Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, uint32_t code)
{
    command.SetResult(ok ? 1 : 0, &errorInfo);
    Return<uint32_t>(command, 0, code);
}

void CGatewayEtherCatFixedMailbox::ReleaseLocks(CCommandRoot& command, const SEtherCatTarget& target)
{
    m_exchange.UnlockMailbox(target, *m_unlockCommand);
    Unlock(&command);
}

bool CGatewayEtherCatFixedMailbox::Exchange(const SEtherCatTarget& target, const CCommandRoot& command,
                                            uint16_t station, const SRequest& request, SResult& result,
                                            uint32_t& abortCode, CErrorInfo& errorInfo)
{
    result = m_exchange.Exchange(target, m_mailboxes, station, command.GetTimeout(), request,
                                 m_errorHandling ? m_errorHandling->GetProducer() : nullptr);
    abortCode = result.abortCode;
    errorInfo = result.errorInfo;
    return result.outcome == EOutcome::Matched;
}

bool CGatewayEtherCatFixedMailbox::RunObjectCommand(CCommandRoot& command, const char* word, bool segment,
                                                    const ObjectExchange& exchange,
                                                    const std::function<void(bool)>& finish)
{
    LogBegin(word);
    if (!(segment ? CheckLock(&command) : Lock(&command)))
    {
        return false;
    }
    uint16_t station = 0;
    CEtherCatEscRegisterRequests::GetStationId(*this, &command, &station);
    CErrorInfo errorInfo;
    uint32_t code = 0;
    const bool ok = exchange(station, code, errorInfo);
    Finish(command, ok, errorInfo, code);
    finish(ok);
    LogEnd(word);
    return ok;
}

bool CGatewayEtherCatFixedMailbox::ReadObject(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const uint32_t length = std::min<uint32_t>(Input<uint32_t>(command, 2), 4);
    const bool completeAccess = m_family.traits.completeAccess && Input<uint32_t>(command, 3) != 0;
    std::vector<uint8_t> data;
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        SRequest request = UploadRequest(EtherCat::kSdoUploadExpeditedRequest, index, subIndex, completeAccess);
        request.responseId = EtherCat::kSdoUploadExpeditedResponse;
        request.expected.command = static_cast<uint8_t>(request.record.command | 0x03 | ((4 - length) & 3) << 2);
        CEtherCatSdoExchange::ExpectExpeditedUpload(request);
        SResult result;
        const bool ok = Exchange(target, command, station, request, result, code, errorInfo);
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

bool CGatewayEtherCatFixedMailbox::WriteObject(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const std::vector<uint8_t> given = InputBytes(command, 2);
    const auto dataSize = Input<uint32_t>(command, 3);
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        const uint32_t length = std::min<uint32_t>(dataSize, 4);
        if (length == 0 || given.size() < length)
        {
            // Nothing to write, or fewer bytes than announced: the download would write filler.
            SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
            return false;
        }
        std::vector<uint8_t> bytes(given.begin(), given.begin() + length);
        bytes.resize(4, 0);
        uint32_t value = 0;
        std::memcpy(&value, bytes.data(), sizeof(value));
        SRequest request = ObjectRequest(EtherCat::kSdoDownloadExpeditedRequest,
                                         static_cast<uint8_t>(0x23 | ((4 - length) & 3) << 2), index, subIndex, value);
        request.echo = {0xFF, true, false};
        ExpectDownloadResponse(request, EtherCat::kSdoDownloadExpeditedResponse);
        SResult result;
        return Exchange(target, command, station, request, result, code, errorInfo);
    };
    return RunObjectCommand(command, "WriteObject", false, exchange, [&](bool) { ReleaseLocks(command, target); });
}

bool CGatewayEtherCatFixedMailbox::InitiateSegmentedRead(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const bool completeAccess = m_family.traits.completeAccess && Input<uint32_t>(command, 3) != 0;
    bool sent = false;
    uint16_t station = 0;
    uint32_t abortCode = 0;
    uint32_t completeSize = 0;
    uint32_t remaining = CEtherCatSdoExchange::kUnknownSize;
    std::vector<uint8_t> data;
    const auto exchange = [&](uint16_t address, uint32_t& code, CErrorInfo& errorInfo) {
        sent = true;
        station = address;
        SRequest request = UploadRequest(EtherCat::kSdoUploadNormalRequest, index, subIndex, completeAccess);
        request.responseId = EtherCat::kSdoUploadNormalResponse;
        request.expected.command = static_cast<uint8_t>(request.record.command | 0x01);
        // Room for all a normal answer holds, whatever size the caller expects: the bytes taken
        // are those the answer carries.
        request.expected.data.assign(CEtherCatSdoExchange::kNormalDataSize, kFiller);
        request.expectedLength = static_cast<uint16_t>(kFixedLength + CEtherCatSdoExchange::kNormalDataSize);
        SResult result;
        const bool ok = Exchange(target, command, station, request, result, code, errorInfo);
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
            m_transferSubIndex = completeAccess ? 0 : subIndex;
            m_transferRemaining = remaining;
        }
    });
}

bool CGatewayEtherCatFixedMailbox::InitiateSegmentedWrite(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const auto completeSize = Input<uint32_t>(command, 2);
    const std::vector<uint8_t> given = InputBytes(command, 4);
    const uint32_t sizeMax = m_mailboxes.writeSize - kInitiateOverhead;
    // The first part of the object, no more than "data" holds.
    const auto count = static_cast<uint32_t>(std::min<size_t>(
        {completeSize, CEtherCatSdoExchange::kNormalDataSize, sizeMax, given.size()}));
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        SRequest request = ObjectRequest(EtherCat::kSdoDownloadNormalRequest, 0x21, index, subIndex, completeSize);
        request.record.data.assign(given.begin(), given.begin() + count);
        request.dataLength = static_cast<uint16_t>(kFixedLength + count);
        request.echo = {0xFF, true, true};
        ExpectDownloadResponse(request, EtherCat::kSdoDownloadNormalResponse);
        SResult result;
        return Exchange(target, command, station, request, result, code, errorInfo);
    };
    return RunObjectCommand(command, "InitiateSegmentedWrite", false, exchange, [&](bool ok) {
        Return<uint32_t>(command, 1, sizeMax);
        Return<uint32_t>(command, 2, ok ? count : 0);
        if (!ok || completeSize <= count)
        {
            ReleaseLocks(command, target);
            return;
        }
        m_transferIndex = index;
        m_transferSubIndex = subIndex;
    });
}

bool CGatewayEtherCatFixedMailbox::SegmentRead(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto toggle = static_cast<uint8_t>(Input<uint32_t>(command, 0) & kToggleBit);
    const auto expectedBytes = Input<uint32_t>(command, 1);
    bool more = false;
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
        const bool fits = static_cast<uint64_t>(m_mailboxes.readSize) >= static_cast<uint64_t>(expectedBytes) + 9;
        const uint32_t unused = expectedBytes < 7 ? 7 - expectedBytes : 0;
        request.expected.command = static_cast<uint8_t>(toggle << 4 | unused << 1 | (fits ? 1 : 0));
        request.expected.data.assign(CEtherCatSdoExchange::kSegmentDataSize, kFiller);
        request.expectedLength = static_cast<uint16_t>(kSegmentHeader + CEtherCatSdoExchange::kSegmentDataSize);
        CEtherCatSdoExchange::ExpectUploadSegment(request, m_transferRemaining);
        // The segment must be the one expected whole: its size and whether it is the last.
        request.matches = [](const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer) {
            return answer.command == expected.command;
        };
        SResult result;
        if (!Exchange(target, command, station, request, result, code, errorInfo))
        {
            return false;
        }
        if (result.mailbox.length < kFixedLength)
        {
            SetGatewayFailure(ErrorCode::kBadDataSizeReceived, errorInfo);
            return false;
        }
        more = (result.answer.command & 1) == 0;
        CEtherCatSdoExchange::TakeSegment(result, data, m_transferRemaining);
        return true;
    };
    return RunObjectCommand(command, "SegmentRead", true, exchange, [&](bool ok) {
        Return<uint32_t>(command, 1, ok && more ? 1 : 0);
        Return<uint32_t>(command, 2, static_cast<uint32_t>(data.size()));
        command.SetReturnParameterData(3, data.data(), static_cast<uint32_t>(data.size()));
        if (!ok || !more)
        {
            ReleaseLocks(command, target);
        }
    });
}

bool CGatewayEtherCatFixedMailbox::SegmentWrite(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto toggle = static_cast<uint8_t>(Input<uint32_t>(command, 0) & kToggleBit);
    const bool moreSegments = Input<uint32_t>(command, 1) != 0;
    const auto dataSize = Input<uint32_t>(command, 2);
    const std::vector<uint8_t> given = InputBytes(command, 3);
    // A segment never holds more than its buffer, whatever the mailbox.
    const uint32_t capacity =
        std::min<uint32_t>(m_mailboxes.writeSize - kSegmentOverhead, CEtherCatSdoExchange::kSegmentDataSize);
    const uint32_t count = std::min(dataSize, capacity);
    // The segment ends the download only when it carries all the bytes announced.
    const bool last = !moreSegments && count == dataSize;
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        if (given.size() < count)
        {
            SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
            return false;
        }
        SRequest request;
        request.requestId = EtherCat::kSdoDownloadSegmentRequest;
        request.record.command =
            static_cast<uint8_t>(toggle << 4 | (count < 7 ? 7 - count : 0) << 1 | (last ? 1 : 0));
        request.record.data.assign(given.begin(), given.begin() + count);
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
        SResult result;
        return Exchange(target, command, station, request, result, code, errorInfo);
    };
    return RunObjectCommand(command, "SegmentWrite", true, exchange, [&](bool ok) {
        Return<uint32_t>(command, 1, ok ? count : 0);
        Return<uint32_t>(command, 2, capacity);
        if (!ok || last)
        {
            ReleaseLocks(command, target);
        }
    });
}

bool CGatewayEtherCatFixedMailbox::AbortTransfer(CCommandRoot& command, const SEtherCatTarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    LogBegin("AbortTransfer");
    uint16_t station = 0;
    CEtherCatEscRegisterRequests::GetStationId(*this, &command, &station);
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const auto abortCode = Input<uint32_t>(command, 2);
    SRequest request =
        ObjectRequest(EtherCat::kAbortSdoTransferRequest, CEtherCatMailboxCommands::kSdoAbort, index, subIndex, abortCode);
    request.echo = {static_cast<uint8_t>(~kSdoToggle), true, false};
    SResult result;
    uint32_t unused = 0;
    CErrorInfo errorInfo;
    const bool sent = Exchange(target, command, station, request, result, unused, errorInfo);
    if (sent && abortCode != 0)
    {
        errorInfo.SetErrorWithProducer(abortCode, nullptr);
    }
    LogEnd("AbortTransfer");
    const bool ok = sent && abortCode == 0;
    command.SetResult(ok ? 1 : 0, &errorInfo);
    ReleaseLocks(command, target);
    return ok;
}

bool CGatewayEtherCatFixedMailbox::ReadEscRegister(CCommandRoot& command, const SEtherCatTarget& target)
{
    return AccessEscRegister(command, target, false);
}

bool CGatewayEtherCatFixedMailbox::WriteEscRegister(CCommandRoot& command, const SEtherCatTarget& target)
{
    return AccessEscRegister(command, target, true);
}

bool CGatewayEtherCatFixedMailbox::AccessEscRegister(CCommandRoot& command, const SEtherCatTarget& target, bool write)
{
    if (!Lock(&command))
    {
        return false;
    }
    int station = 0;
    int position = 0;
    uint16_t address = 0;
    const auto escRegister = Input<uint16_t>(command, 0);
    const auto length = Input<uint16_t>(command, 1);
    std::vector<uint8_t> buffer = EtherCatEscRegisterAccess::Buffer(command, length, write);
    uint16_t answered = 0;
    CErrorInfo errorInfo;
    bool ok = false;
    if (!CEtherCatEscRegisterRequests::SelectAddressing(*this, command, &station, &position, &address))
    {
        SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
    }
    else
    {
        const uint8_t code = EtherCatEscRegisterAccess::DatagramCode(station != 0, write);
        const std::string word = write ? "WriteEscRegister" : "ReadEscRegister";
        const std::string begin = station == 0 ? word + " - Position Addr" : write ? word + "- Station Id" : word;
        const std::string end = station == 0 ? word + " - Position Addr" : word;
        LogText("Begin Command: " + begin + "\n");
        ok = m_executor.RunRegisterRequest(code, target, address, escRegister, length, buffer.data(), &answered,
                                           errorInfo);
        LogEnd(end.c_str());
    }
    EtherCatEscRegisterAccess::ReturnResult(command, ok, errorInfo, answered, buffer, write);
    Unlock(&command);
    return ok;
}

bool CGatewayEtherCatFixedMailbox::InitEsm(CCommandRoot& command, const SEtherCatTarget&)
{
    if (!Lock(&command))
    {
        return false;
    }
    SEtherCatEsmInputs inputs;
    CEtherCatEscRegisterRequests::GetPositionAddr(*this, &command, &inputs.positionAddress);
    CEtherCatEscRegisterRequests::GetStationId(*this, &command, &inputs.stationAddress);
    inputs.vendorId = Input<uint32_t>(command, 0);
    inputs.productCode = Input<uint32_t>(command, 1);
    inputs.revisionNo = Input<uint32_t>(command, 2);
    inputs.smMBoxOut = Input<uint64_t>(command, 3);
    inputs.smMBoxIn = Input<uint64_t>(command, 4);
    inputs.smOutputs = Input<uint64_t>(command, 5);
    inputs.smInputs = Input<uint64_t>(command, 6);
    command.GetParameterData(7, inputs.fmmu0.data(), static_cast<uint32_t>(inputs.fmmu0.size()));
    command.GetParameterData(8, inputs.fmmu1.data(), static_cast<uint32_t>(inputs.fmmu1.size()));
    CErrorInfo errorInfo;
    // Mailboxes that cannot carry an SDO initiate, or that no datagram can carry, are refused
    // before "Change ESM State" could adopt them.
    const auto usable = [](uint64_t image) {
        return MailboxLength(image) >= kInitiateOverhead && MailboxLength(image) <= CEtherCatSdoExchange::kLargestMailbox;
    };
    bool ok = usable(inputs.smMBoxOut) && usable(inputs.smMBoxIn);
    if (ok)
    {
        if (!m_stateMachine)
        {
            m_stateMachine = m_family.makeStateMachine();
        }
        LogBegin("InitEsm");
        ok = m_stateMachine->BuildInitCommands(inputs);
        LogEnd("InitEsm");
    }
    else
    {
        SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
    }
    command.SetResult(ok ? 1 : 0, &errorInfo);
    Return<uint32_t>(command, 0, errorInfo.GetErrorCode());
    Unlock(&command);
    return ok;
}

bool CGatewayEtherCatFixedMailbox::ChangeEsmState(CCommandRoot& command, const SEtherCatTarget& target)
{
    if (!m_stateMachine || !Lock(&command))
    {
        return false;
    }
    LogBegin("ChangeEsmState");
    uint16_t position = 0;
    CEtherCatEscRegisterRequests::GetPositionAddr(*this, &command, &position);
    const auto requested = Input<uint16_t>(command, 0);
    CErrorInfo errorInfo;
    bool ok = false;
    uint16_t status = 0;
    if (!IsEsmState(requested))
    {
        SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
    }
    else
    {
        const uint64_t write = m_stateMachine->GetStandardWriteMailbox();
        const uint64_t read = m_stateMachine->GetStandardReadMailbox();
        m_mailboxes = {static_cast<uint16_t>(write & 0xFFFF), static_cast<uint16_t>(MailboxLength(write)),
                       static_cast<uint16_t>(read & 0xFFFF), static_cast<uint16_t>(MailboxLength(read))};
        ok = m_executor.ReadAlStatus(target, position, status, errorInfo);
    }
    if (ok && status != requested)
    {
        std::vector<uint16_t> path;
        m_stateMachine->BuildTransitionPath(status, requested, path);
        // Without a path, or when the slave does not show the state afterwards (without its
        // error indication), the change failed.
        const CErrorProducer* producer = m_errorHandling ? m_errorHandling->GetProducer() : nullptr;
        ok = !path.empty() && m_executor.RunPath(*m_stateMachine, path, target, producer, errorInfo) &&
             m_executor.ReadAlStatus(target, position, status, errorInfo) && (status & 0x1F) == requested;
        if (!ok && errorInfo.GetErrorCode() == 0)
        {
            SetGatewayFailure(ErrorCode::kBadDeviceState, errorInfo);
        }
    }
    LogEnd("ChangeEsmState");
    command.SetResult(ok ? 1 : 0, &errorInfo);
    Return<uint32_t>(command, 0, ok ? 0 : errorInfo.GetErrorCode());
    Unlock(&command);
    return ok;
}
