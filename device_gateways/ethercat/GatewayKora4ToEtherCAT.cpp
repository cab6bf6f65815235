/*
 * Finds the handler of a device command by its id and runs it, either a method of this class or an
 * inherited one. The object commands written here read their inputs, describe one mailbox exchange
 * in a lambda and pass it to RunObjectCommand or WriteExpedited; for segmented commands a second
 * lambda fills the return parameters and decides whether the locks go. Each exchange first takes
 * its mailboxes from the state machine, so a successful "Init ESM" or state change affects the
 * next one. A segmented write spans several commands, with the locks held between them.
 */
#include "device_gateways/ethercat/GatewayKora4ToEtherCAT.h"

#include "core/error/ErrorCodes.h"
#include "device_gateways/ethercat/EtherCatCommandFields.h"
#include "device_gateways/ethercat/EtherCatSdoRequests.h"

#include <algorithm>
#include <cstring>

namespace
{
using EtherCatCommandFields::Input;
using EtherCatCommandFields::InputBytes;
using EtherCatCommandFields::Return;
using EtherCatSdoRequests::ExpectDownloadResponse;
using EtherCatSdoRequests::ObjectRequest;
using EtherCat = CCommand_PS_EtherCAT;

constexpr const char* kProducerName = "GatewayKora4ToEtherCAT";
constexpr uint16_t kFixedLength = 10;
// The mailbox header and the 10 bytes of an SDO initiate.
constexpr uint16_t kSmallestMailbox = 16;
// These two bits belong to the control byte of the segment commands, not to the SDO command byte,
// where the toggle is bit 4; SegmentRead shifts it there.
constexpr uint8_t kToggleBit = 0x01;
constexpr uint8_t kLastSegmentBit = 0x02;


// The device record below stores the address of these traits, so they need static storage.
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

// Traits left out here, such as beginLineFeed and completeAccess, get the default of their
// declaration, or false if it gives none.
constexpr SEtherCatDeviceFamily kKora4 = {
    .className = "CGatewayKora4ToEtherCAT",
    .producerName = kProducerName,
    .traits =
        {
            .gatewayClass = EEtherCatGatewayClass::Kora4,
            .checkLevelName = kProducerName,
            .minimumMailboxLength = kFixedLength,
        },
    .journaledUnlock = false,
    .files = &kKora4FileTraits,
};
}

// The ids are distinct, so the order of entries is free. The file commands have no entry, and
// RunCommand answers false for their ids.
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
};

// No state machine exists until InitEsm accepts a configuration, so code that uses m_stateMachine
// must test it first.
CGatewayKora4ToEtherCAT::CGatewayKora4ToEtherCAT() : CGatewayEtherCatDevice(kKora4, {})
{
}

CGatewayKora4ToEtherCAT::~CGatewayKora4ToEtherCAT() = default;

std::unique_ptr<CGateway> CGatewayKora4ToEtherCAT::Clone() const
{
    return CloneAs<CGatewayKora4ToEtherCAT>();
}

// An id without an entry returns false and leaves the command untouched: no result is set here.
bool CGatewayKora4ToEtherCAT::RunCommand(CCommandRoot& command, const SEtherCatTarget& target)
{
    for (const SHandler& entry : kHandlers)
    {
        if (entry.commandId == command.GetCommandId())
        {
            return (this->*entry.handler)(command, target);
        }
    }
    return false;
}

// Without a state machine the present mailboxes stay as they are. The choice follows m_esmState,
// the state last confirmed by ChangeEsmState; the slave is not asked.
void CGatewayKora4ToEtherCAT::RefreshMailboxConfiguration()
{
    if (!m_stateMachine)
    {
        return;
    }
    const bool boot = m_esmState == EsmState::kBoot;
    m_mailboxes = boot ? MailboxesOf(m_stateMachine->GetBootWriteMailbox(), m_stateMachine->GetBootReadMailbox())
                       : MailboxesOf(m_stateMachine->GetStandardWriteMailbox(),
                                     m_stateMachine->GetStandardReadMailbox());
}

SEtherCatMailboxConfiguration CGatewayKora4ToEtherCAT::FileMailboxes()
{
    RefreshMailboxConfiguration();
    return m_mailboxes;
}

// The refresh comes first so that the size check judges the mailboxes this exchange will use. Both
// directions must reach 16 bytes: with a write mailbox of 128 and a read mailbox of 12, the
// exchange ends with kBadParameter.
bool CGatewayKora4ToEtherCAT::BeginExchange(CCommandRoot& command, uint16_t& station, CErrorInfo& errorInfo)
{
    RefreshMailboxConfiguration();
    CGatewayEtherCatDevice::BeginExchange(command, station, errorInfo);
    if (m_mailboxes.writeSize < kSmallestMailbox || m_mailboxes.readSize < kSmallestMailbox)
    {
        // A mailbox without room for an SDO initiate behind its header carries no CoE.
        SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
        return false;
    }
    return true;
}

// Fetches one segment of an upload. The input's toggle bit must follow the transfer's alternation;
// the returned control byte repeats it and adds the last bit. For example, toggle 1 expects SDO
// command 0x10, and if the slave marks its final segment the caller gets back 0x03.
bool CGatewayKora4ToEtherCAT::SegmentRead(CCommandRoot& command, const SEtherCatTarget& target)
{
    const uint8_t toggle = Input<uint8_t>(command, 0) & kToggleBit;
    bool last = false;
    uint32_t count = 0;
    // Refers to the gateway's own result, which may still hold an earlier segment. If Exchange
    // fails, count stays 0, so none of those old bytes reach the caller.
    SResult& result = m_segmentResult;
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        SRequest& request = UploadSegmentRequest(toggle);
        // The segment's size and last bit are the slave's: the object may be shorter or longer
        // than the bytes the caller expects.
        request.expected.command = static_cast<uint8_t>(toggle << 4);
        request.logChecks = true;
        if (!Exchange(target, command, station, request, result, code, errorInfo) ||
            !TakeUploadSegment(result, count, errorInfo))
        {
            return false;
        }
        // Bit 0 of an SDO upload segment response says that no more segments follow.
        last = (result.answer.command & 1) != 0;
        return true;
    };
    return RunObjectCommand(command, "SegmentRead", true, exchange, [&](bool ok) {
        Return<uint8_t>(command, 1, static_cast<uint8_t>(toggle | (ok && last ? kLastSegmentBit : 0)));
        Return<uint32_t>(command, 2, count);
        command.SetReturnParameterData(3, result.answer.data.data(), count);
        // After a middle segment the locks stay held so that the owner can fetch the next one; a
        // failure ends the transfer just as the last segment does.
        if (!ok || last)
        {
            ReleaseLocks(command, target);
        }
    });
}

// Writes at most four bytes in a single expedited download. The size and the data are separate
// inputs, so they need not agree.
bool CGatewayKora4ToEtherCAT::WriteObject(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto dataSize = Input<uint32_t>(command, 3);
    std::vector<uint8_t> given = InputBytes(command, 2);
    // Pads short data with zeros and cuts long data, so the copy below always has exactly four
    // bytes to read. Bytes 34 12 become 34 12 00 00, and with a dataSize of 2 only the first two
    // count as object data.
    given.resize(4, 0);
    uint32_t value = 0;
    std::memcpy(&value, given.data(), sizeof(value));
    // Nothing to write: an expedited download of no bytes would write four filler bytes.
    return WriteExpedited(command, target, dataSize != 0, value, std::min<uint32_t>(dataSize, 4));
}

bool CGatewayKora4ToEtherCAT::InitiateSegmentedWrite(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const auto completeSize = Input<uint32_t>(command, 2);
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        // 0x21 is the SDO download initiate with the size indicated and no expedited data:
        // completeSize announces how many bytes the segments will bring.
        SRequest request = ObjectRequest(EtherCat::kSdoDownloadNormalRequest, 0x21, index, subIndex, completeSize);
        request.echo = {0xFF, true, true};
        ExpectDownloadResponse(request, EtherCat::kSdoDownloadNormalResponse);
        SResult result;
        return Exchange(target, command, station, request, result, code, errorInfo);
    };
    return RunObjectCommand(command, "InitiateSegmentedWrite", false, exchange, [&](bool ok) {
        // A transfer of zero bytes has no segments to follow, so its locks go at once. Otherwise
        // the object is remembered only after the slave has accepted the initiate, and the locks
        // stay for SegmentWrite.
        if (!ok || completeSize == 0)
        {
            ReleaseLocks(command, target);
            return;
        }
        m_transferIndex = index;
        m_transferSubIndex = subIndex;
    });
}

// Sends as much of the given data as one segment can hold and reports that count, so the caller
// can pass the rest with the next toggle.
bool CGatewayKora4ToEtherCAT::SegmentWrite(CCommandRoot& command, const SEtherCatTarget& target)
{
    const uint8_t control = Input<uint8_t>(command, 0);
    const uint8_t toggle = control & kToggleBit;
    const std::vector<uint8_t> given = InputBytes(command, 1);
    bool last = false;
    size_t count = 0;
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        count = std::min<size_t>(given.size(), SegmentCapacity());
        // The caller's last bit holds only if all its bytes fit. With a capacity of 1000, 1200
        // bytes and control 0x03, 1000 bytes go out unmarked, and the return is control 0x01 with
        // count 1000; the transfer stays open for the other 200.
        last = (control & kLastSegmentBit) != 0 && count == given.size();
        SResult result;
        return Exchange(target, command, station, DownloadSegmentRequest(toggle, given, count, last), result, code,
                        errorInfo);
    };
    return RunObjectCommand(command, "SegmentWrite", true, exchange, [&](bool ok) {
        Return<uint8_t>(command, 1, static_cast<uint8_t>(toggle | (last ? kLastSegmentBit : 0)));
        // A failed segment counts as zero bytes written, whatever was put into the request.
        Return<uint32_t>(command, 2, static_cast<uint32_t>(ok ? count : 0));
        if (!ok || last)
        {
            ReleaseLocks(command, target);
        }
    });
}
