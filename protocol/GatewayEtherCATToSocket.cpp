#include "protocol/GatewayEtherCATToSocket.h"

#include "core/command/ParameterInfo.h"
#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "interface/Command_I_Socket.h"
#include "interface/InterfaceManager.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <type_traits>

// The parameters carry their values in the host's byte order; the wire is little-endian.
static_assert(std::endian::native == std::endian::little);

namespace
{
constexpr const char* kProducerName = "GatewayEtherCATToSocket";

// Parameters of "writeSocketFrame" and "readSocketFrame".
constexpr int kFrameLength = 0;
constexpr int kFrameData = 1;
constexpr int kLengthDone = 0;
constexpr int kReadData = 1;

// The mailbox: its header from offset 10, the CoE or FoE header at 16, the service from 18.
constexpr uint32_t kMailboxLengthOffset = 10;
constexpr uint32_t kMailboxHeaderSize = 6;
constexpr int kMailboxLengthIndex = 6;
// An upload answer carries at most this much service part, and at most this much data of it.
constexpr uint32_t kMaxUploadServicePart = 1450;
constexpr uint32_t kMaxUploadData = 1442;

enum class ELock
{
    // Opens an exchange: takes the gateway lock, waiting while another owner holds it.
    Takes,
    // Continues an exchange: runs only when the owner holds the lock already.
    Needs,
    // The abort: passes when the owner holds the lock, else takes it.
    HeldOrTakes,
};

enum class EData
{
    // Raw datagrams: n bytes of 0xBA go out, or the DATA input.
    Read,
    Write,
    // A broadcast read comes back as the OR of what the slaves hold with what went out, so its
    // data area goes out as zeros.
    BroadcastRead,
    Mailbox,
};

// How long the variable part handed back is.
enum class EVariableReturn
{
    None,
    // The request's own: L minus the fixed part.
    RequestLength,
    // The answer's: L' minus the fixed part.
    AnswerLength,
    // "SDO Upload Normal Response" with its own checks of L'.
    UploadNormal,
};

// A fixed field: the parameter index and its place in the image.
struct SField
{
    int index;
    uint16_t offset;
    uint8_t width;
};

const SField kPhysicalHeader[] = {{0, 0, 1}, {1, 1, 1}, {2, 2, 2}, {3, 4, 2}, {4, 6, 2}, {5, 8, 2}};
const SField kLogicalHeader[] = {{0, 0, 1}, {1, 1, 1}, {2, 2, 4}, {3, 6, 2}, {4, 8, 2}};
// Mailbox header and the CoE or FoE header.
const SField kMailboxHeader[] = {{6, 10, 2}, {7, 12, 2}, {8, 14, 1}, {9, 15, 1}, {10, 16, 2}};
// The 8-byte SDO part: command byte, index, subindex, the 32-bit field.
const SField kSdoRecord[] = {{11, 18, 1}, {12, 19, 2}, {13, 21, 1}, {14, 22, 4}};
const SField kSegmentCommand[] = {{11, 18, 1}};
const SField kSegmentReserved[] = {{11, 18, 1}, {12, 19, 7}};
const SField kFoeField[] = {{11, 18, 4}};
const SField kFoeBusyFields[] = {{11, 18, 2}, {12, 20, 2}};

// Calls copy with the width of a fixed field as a constant where it is one of the usual ones, so
// that copying the field's value takes no call of a general copy.
template <class TCopy>
void WithWidth(uint8_t width, TCopy copy)
{
    switch (width)
    {
    case 1:
        copy(std::integral_constant<uint32_t, 1>());
        break;
    case 2:
        copy(std::integral_constant<uint32_t, 2>());
        break;
    case 4:
        copy(std::integral_constant<uint32_t, 4>());
        break;
    default:
        copy(uint32_t{width});
        break;
    }
}

uint16_t ReadWord(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The EtherCAT read commands (APRD, FPRD, BRD, LRD): what comes back is the slave's, not an echo.
bool IsReadCommand(uint8_t commandCode)
{
    return commandCode == 1 || commandCode == 4 || commandCode == 7 || commandCode == 10;
}

uint32_t ImageSize(uint16_t lengthWord)
{
    return (lengthWord & CGatewayEtherCATToSocket::kLengthMask) + CGatewayEtherCATToSocket::kImageOverhead;
}

// Whether a sent and a received datagram header match: CMD, IDX, ADO and the 11-bit length.
bool IsSameDatagram(const uint8_t* sent, const uint8_t* received)
{
    return sent[0] == received[0] && sent[1] == received[1] && ReadWord(sent + 4) == ReadWord(received + 4) &&
           (ReadWord(sent + 6) & CGatewayEtherCATToSocket::kLengthMask) ==
               (ReadWord(received + 6) & CGatewayEtherCATToSocket::kLengthMask);
}

// Every input's value becomes the return value of the same index.
void CopyInputsToReturns(CCommandRoot& command)
{
    const CParameterInfo* info = command.GetParameterInfo();
    for (size_t position = 0; position < info->GetParameterCount(); ++position)
    {
        const CParameter* parameter = info->GetParameter(position);
        command.SetReturnParameterData(parameter->GetIndex(), parameter->GetValueData(),
                                       parameter->GetValueLength());
    }
}
}

struct SEtherCATDatagramLayout
{
    ELock lock;
    std::span<const SField> header;
    // Behind the mailbox header (mailbox operations only).
    std::span<const SField> service;
    EData data;
    // DATA of a raw datagram, or the variable part of a mailbox service (-1: none).
    int dataIndex = -1;
    // Mailbox variable part: its offset and the fixed part of the mailbox data before it, so that
    // it holds L minus that many bytes.
    uint16_t variableOffset = 0;
    uint16_t fixedPart = 0;
    EVariableReturn variableReturn = EVariableReturn::None;
    // Mailbox without variable part: the data bytes its fields need.
    uint16_t minimumData = 0;
    int workingCounterIndex = 0;
    // -1: the lock is always released.
    int keepLockIndex = -1;
};

namespace
{
using SLayout = SEtherCATDatagramLayout;

const SLayout kRawRead = {ELock::Takes, kPhysicalHeader, {}, EData::Read, 6, 0, 0, EVariableReturn::None, 0, 7};
const SLayout kRawWrite = {ELock::Takes, kPhysicalHeader, {}, EData::Write, 6, 0, 0, EVariableReturn::None, 0, 7};
const SLayout kBroadcastRead = {ELock::Takes, kPhysicalHeader, {}, EData::BroadcastRead, 6, 0, 0,
                                EVariableReturn::None, 0, 7};
const SLayout kLogicalRead = {ELock::Takes, kLogicalHeader, {}, EData::Read, 5, 0, 0, EVariableReturn::None, 0, 6};
const SLayout kLogicalWrite = {ELock::Takes, kLogicalHeader, {}, EData::Write, 5, 0, 0, EVariableReturn::None, 0, 6};
const SLayout kSdoOpening = {ELock::Takes, kPhysicalHeader, kSdoRecord, EData::Mailbox, -1, 0, 0,
                             EVariableReturn::None, 16, 15, 16};
const SLayout kSdoContinuing = {ELock::Needs, kPhysicalHeader, kSdoRecord, EData::Mailbox, -1, 0, 0,
                                EVariableReturn::None, 16, 15, 16};
const SLayout kSdoAbort = {ELock::HeldOrTakes, kPhysicalHeader, kSdoRecord, EData::Mailbox, -1, 0, 0,
                           EVariableReturn::None, 16, 15, -1};
const SLayout kSdoDownloadNormal = {ELock::Takes, kPhysicalHeader, kSdoRecord, EData::Mailbox, 15, 26, 10,
                                    EVariableReturn::RequestLength, 0, 16, 17};
const SLayout kSdoUploadNormal = {ELock::Needs, kPhysicalHeader, kSdoRecord, EData::Mailbox, 15, 26, 10,
                                  EVariableReturn::UploadNormal, 0, 16, 17};
const SLayout kSdoSegmentData = {ELock::Needs, kPhysicalHeader, kSegmentCommand, EData::Mailbox, 12, 19, 3,
                                 EVariableReturn::RequestLength, 0, 13, 14};
const SLayout kSdoSegmentReserved = {ELock::Needs, kPhysicalHeader, kSegmentReserved, EData::Mailbox, -1, 0, 0,
                                     EVariableReturn::None, 16, 13, 14};
const SLayout kFoeOpening = {ELock::Takes, kPhysicalHeader, kFoeField, EData::Mailbox, 12, 22, 6,
                             EVariableReturn::AnswerLength, 0, 13, 14};
const SLayout kFoeContinuing = {ELock::Needs, kPhysicalHeader, kFoeField, EData::Mailbox, 12, 22, 6,
                                EVariableReturn::AnswerLength, 0, 13, 14};
const SLayout kFoeAck = {ELock::Needs, kPhysicalHeader, kFoeField, EData::Mailbox, -1, 0, 0,
                         EVariableReturn::None, 12, 13, 14};
const SLayout kFoeBusy = {ELock::Needs, kPhysicalHeader, kFoeBusyFields, EData::Mailbox, 13, 22, 6,
                          EVariableReturn::AnswerLength, 0, 14, 15};

// The image of the command's inputs, filled with 0xBA first; false for inputs that do not fit
// (the data area too small for the content, a service part over the SDO body area, a frame the
// socket interface does not carry). The mailbox length asked for is handed out (0 without one).
bool BuildImage(const CCommandRoot& command, const SLayout& layout, std::vector<uint8_t>& image,
                uint16_t& mailboxLength)
{
    // The header first, for its length word (0 when the command has none).
    uint8_t header[CGatewayEtherCATToSocket::kHeaderSize];
    std::fill(std::begin(header), std::end(header), CGatewayEtherCATToSocket::kFiller);
    uint16_t lengthWord = 0;
    for (const SField& field : layout.header)
    {
        const CParameter* parameter = command.GetParameterInfo()->FindParameter(field.index);
        if (parameter != nullptr)
        {
            WithWidth(field.width, [&](auto width) { parameter->GetValue(header + field.offset, width); });
            if (field.offset == 6)
            {
                lengthWord = ReadWord(header + 6);
            }
        }
    }
    const uint32_t n = lengthWord & CGatewayEtherCATToSocket::kLengthMask;
    if (ImageSize(lengthWord) > CGatewayEtherCATToSocket::kMaxFramePayload)
    {
        return false;
    }
    uint32_t variableSize = 0;
    mailboxLength = 0;
    if (layout.data == EData::Mailbox)
    {
        command.GetParameterData(kMailboxLengthIndex, &mailboxLength, sizeof(mailboxLength));
        if (layout.dataIndex < 0 ? n < layout.minimumData
                                 : mailboxLength < layout.fixedPart || n < mailboxLength + kMailboxHeaderSize ||
                                       mailboxLength - 2u > CGatewayEtherCATToSocket::kSdoBodySize)
        {
            return false;
        }
        variableSize = layout.dataIndex < 0 ? 0 : mailboxLength - layout.fixedPart;
    }
    image.assign(ImageSize(lengthWord), CGatewayEtherCATToSocket::kFiller);
    std::memcpy(image.data(), header, sizeof(header));
    const auto put = [&](std::span<const SField> fields) {
        for (const SField& field : fields)
        {
            WithWidth(field.width, [&](auto width) {
                command.GetParameterData(field.index, image.data() + field.offset, width);
            });
        }
    };
    if (layout.data == EData::Mailbox && IsReadCommand(image[0]))
    {
        // A mailbox read goes out empty: a datagram that comes back counted but unserved then
        // holds no mailbox, never the answer that was hoped for.
        std::fill(image.begin() + CGatewayEtherCATToSocket::kHeaderSize, image.end() - 2, 0);
    }
    else if (layout.data == EData::Mailbox)
    {
        put(kMailboxHeader);
        put(layout.service);
        if (layout.dataIndex >= 0)
        {
            command.GetParameterData(layout.dataIndex, image.data() + layout.variableOffset, variableSize);
        }
    }
    else if (layout.data == EData::Write)
    {
        command.GetParameterData(layout.dataIndex, image.data() + CGatewayEtherCATToSocket::kHeaderSize, n);
    }
    else if (layout.data == EData::BroadcastRead)
    {
        std::fill_n(image.begin() + CGatewayEtherCATToSocket::kHeaderSize, n, 0);
    }
    command.GetParameterData(layout.workingCounterIndex, image.data() + CGatewayEtherCATToSocket::kHeaderSize + n, 2);
    return true;
}

// Whether the answered image of a mailbox read holds a mailbox: a CoE or FoE type and a length
// within the mailbox (what lies behind it is not the slave's answer).
bool IsMailboxAnswer(const std::vector<uint8_t>& image)
{
    constexpr uint8_t kCoe = 3;
    constexpr uint8_t kFoe = 4;
    const uint32_t n = static_cast<uint32_t>(image.size()) - CGatewayEtherCATToSocket::kImageOverhead;
    const uint32_t length = ReadWord(image.data() + kMailboxLengthOffset);
    const uint8_t type = image[kMailboxLengthOffset + 5] & 0x0F;
    return (type == kCoe || type == kFoe) && length + kMailboxHeaderSize <= n;
}

// The size of the variable part to hand back from the answered image; false when the answered
// mailbox length does not fit the request.
bool GetVariableAnswerSize(const SLayout& layout, uint16_t requested, const std::vector<uint8_t>& image,
                           uint32_t& size)
{
    const uint32_t answered = ReadWord(image.data() + kMailboxLengthOffset);
    switch (layout.variableReturn)
    {
    case EVariableReturn::None:
        size = 0;
        return true;
    case EVariableReturn::UploadNormal:
        if (answered <= 2 || answered - 2 > kMaxUploadServicePart)
        {
            return false;
        }
        if (requested == layout.fixedPart)
        {
            size = 0;
            return true;
        }
        if (answered > requested)
        {
            return false;
        }
        size = std::min(answered > layout.fixedPart ? answered - layout.fixedPart : 0, kMaxUploadData);
        return true;
    case EVariableReturn::RequestLength:
    case EVariableReturn::AnswerLength:
        break;
    }
    if (answered < layout.fixedPart || answered > requested)
    {
        return false;
    }
    size = (layout.variableReturn == EVariableReturn::RequestLength ? requested : answered) - layout.fixedPart;
    return true;
}

// The answered image's fields as the command's returns; false (nothing written) when the answer
// does not fit the request.
bool WriteAnswer(CCommandRoot& command, const SLayout& layout, uint16_t requestedMailboxLength,
                 const std::vector<uint8_t>& image)
{
    uint32_t variableSize = 0;
    if (layout.data == EData::Mailbox && !GetVariableAnswerSize(layout, requestedMailboxLength, image, variableSize))
    {
        return false;
    }
    const auto take = [&](std::span<const SField> fields) {
        for (const SField& field : fields)
        {
            WithWidth(field.width, [&](auto width) {
                command.SetReturnParameterData(field.index, image.data() + field.offset, width);
            });
        }
    };
    const uint32_t n = static_cast<uint32_t>(image.size()) - CGatewayEtherCATToSocket::kImageOverhead;
    take(layout.header);
    if (layout.data == EData::Mailbox)
    {
        take(kMailboxHeader);
        take(layout.service);
        if (layout.dataIndex >= 0)
        {
            command.SetReturnParameterData(layout.dataIndex, image.data() + layout.variableOffset, variableSize);
        }
    }
    else
    {
        command.SetReturnParameterData(layout.dataIndex, image.data() + CGatewayEtherCATToSocket::kHeaderSize, n);
    }
    command.SetReturnParameterData(layout.workingCounterIndex,
                                   image.data() + CGatewayEtherCATToSocket::kHeaderSize + n, 2);
    return true;
}
}

CGatewayEtherCATToSocket::CGatewayEtherCATToSocket()
    : CGatewayEtherCATToI(std::make_unique<CCommand_I_Socket>(CCommand_I_Socket::kWriteFrame),
                          std::make_unique<CCommand_I_Socket>(CCommand_I_Socket::kReadFrame))
{
    StampProducer(kProducerName);
}

CGatewayEtherCATToSocket::~CGatewayEtherCATToSocket() = default;

std::unique_ptr<CGateway> CGatewayEtherCATToSocket::Clone() const
{
    auto clone = std::make_unique<CGatewayEtherCATToSocket>();
    CopySettingsTo(*clone);
    return clone;
}

bool CGatewayEtherCATToSocket::InitErrorHandling()
{
    StampProducer(kProducerName);
    return true;
}

bool CGatewayEtherCATToSocket::RunOperation(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                            uint32_t interfaceHandle, uintptr_t transactionHandle,
                                            const SLayout& layout)
{
    if (command == nullptr || interfaceManager == nullptr)
    {
        return false;
    }
    const bool locked = layout.lock == ELock::Takes   ? Lock(command)
                        : layout.lock == ELock::Needs ? CheckLock(command)
                                                      : CheckLock(command) || Lock(command);
    if (!locked)
    {
        return false;
    }
    uint8_t keepLock = 0;
    if (layout.keepLockIndex >= 0)
    {
        command->GetParameterData(layout.keepLockIndex, &keepLock, sizeof(keepLock));
    }
    CErrorInfo errorInfo;
    // Each thread's image keeps its capacity from one operation to the next, so that an operation
    // allocates nothing once its thread has run one; it is registered only while this one runs.
    thread_local std::vector<uint8_t> image;
    uint16_t mailboxLength = 0;
    bool result = BuildImage(*command, layout, image, mailboxLength);
    if (!result)
    {
        SetError(ErrorCode::kBadParameter, &errorInfo);
    }
    else
    {
        const uint64_t key = RegisterImage(&image);
        result = ExchangeFrame(interfaceManager, interfaceHandle, transactionHandle, command->GetTimeout(),
                               &errorInfo);
        ForgetImage(key);
        if (result && layout.data == EData::Mailbox && IsReadCommand(image[0]) && !IsMailboxAnswer(image))
        {
            // Not a mailbox the slave filled: no answer.
            errorInfo = CErrorInfo();
            SetError(ErrorCode::kEtherCatFrameNotReceived, &errorInfo);
            result = false;
        }
        else if (result && !WriteAnswer(*command, layout, mailboxLength, image))
        {
            SetError(ErrorCode::kBufferTooSmall, &errorInfo);
            result = false;
        }
    }
    if (!result)
    {
        CopyInputsToReturns(*command);
    }
    command->SetResult(result, &errorInfo);
    if (keepLock == 0)
    {
        Unlock(command);
    }
    return result;
}

uint64_t CGatewayEtherCATToSocket::RegisterImage(std::vector<uint8_t>* image)
{
    const std::lock_guard<CDvxLightMutex> lock(m_mapLock);
    const uint64_t key = m_nextKey++;
    m_images.push_back({key, image, false});
    return key;
}

void CGatewayEtherCATToSocket::ForgetImage(uint64_t key)
{
    const std::lock_guard<CDvxLightMutex> lock(m_mapLock);
    const auto found =
        std::find_if(m_images.begin(), m_images.end(), [key](const SImage& entry) { return entry.key == key; });
    if (found != m_images.end())
    {
        m_images.erase(found);
    }
}

size_t CGatewayEtherCATToSocket::GetPendingCount() const
{
    const std::lock_guard<CDvxLightMutex> lock(m_mapLock);
    return static_cast<size_t>(
        std::count_if(m_images.begin(), m_images.end(), [](const SImage& entry) { return !entry.answered; }));
}

size_t CGatewayEtherCATToSocket::GetAnsweredCount() const
{
    const std::lock_guard<CDvxLightMutex> lock(m_mapLock);
    return static_cast<size_t>(
        std::count_if(m_images.begin(), m_images.end(), [](const SImage& entry) { return entry.answered; }));
}

bool CGatewayEtherCATToSocket::JoinPendingDatagrams()
{
    // The buffers keep their size from one exchange to the next where it stays the same: the send
    // buffer is written whole here, the receive buffer whole by the read of the answer.
    size_t length = 0;
    {
        const std::lock_guard<CDvxLightMutex> lock(m_mapLock);
        for (const SImage& entry : m_images)
        {
            if (entry.answered)
            {
                continue;
            }
            const std::vector<uint8_t>* image = entry.image;
            if (image == nullptr || image->size() < kImageOverhead)
            {
                break;
            }
            const uint32_t size = ImageSize(ReadWord(image->data() + 6));
            if (size > image->size())
            {
                break;
            }
            if (m_sendBuffer.size() < length + size)
            {
                m_sendBuffer.resize(length + size);
            }
            std::memcpy(m_sendBuffer.data() + length, image->data(), size);
            length += size;
        }
    }
    m_sendBuffer.resize(length);
    m_receiveBuffer.resize(length);
    return length != 0;
}

bool CGatewayEtherCATToSocket::SendFrame(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                         uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    CCommandRoot* command = GetWriteCommand();
    if (command == nullptr || interfaceManager == nullptr)
    {
        *errorInfo = CErrorInfo();
        return false;
    }
    command->ResetStatus();
    const auto length = static_cast<uint32_t>(m_sendBuffer.size());
    command->SetParameterData(kFrameLength, &length, sizeof(length));
    command->SetParameterData(kFrameData, m_sendBuffer.data(), length);
    const bool ran = interfaceManager->ExecuteCommand(command, interfaceHandle, transactionHandle) &&
                     command->GetStatus() == CommandStatus::Successful;
    uint32_t written = 0;
    command->GetReturnParameterData(kLengthDone, &written, sizeof(written));
    const bool sent = ran && written == length;
    // A frame that went out is followed by a read, whose error info replaces this one.
    if (!sent)
    {
        command->GetErrorInfo(errorInfo);
    }
    return sent;
}

bool CGatewayEtherCATToSocket::ReceiveFrame(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                            uintptr_t transactionHandle, uint32_t waitMilliseconds,
                                            CErrorInfo* errorInfo)
{
    CCommandRoot* command = GetReadCommand();
    if (command == nullptr || interfaceManager == nullptr)
    {
        *errorInfo = CErrorInfo();
        return false;
    }
    command->ResetStatus();
    // The socket interface waits this long for a frame before it answers that none came.
    command->SetTimeout(waitMilliseconds);
    const auto length = static_cast<uint32_t>(m_receiveBuffer.size());
    command->SetParameterData(kFrameLength, &length, sizeof(length));
    const bool ran = interfaceManager->ExecuteCommand(command, interfaceHandle, transactionHandle) &&
                     command->GetStatus() == CommandStatus::Successful;
    uint32_t read = 0;
    command->GetReturnParameterData(kLengthDone, &read, sizeof(read));
    command->GetReturnParameterData(kReadData, m_receiveBuffer.data(), length);
    command->GetErrorInfo(errorInfo);
    return ran && read == length;
}

template <class TVisit>
bool CGatewayEtherCATToSocket::WalkDatagramPairs(const char* context, TVisit visit) const
{
    const auto sendLength = static_cast<uint32_t>(m_sendBuffer.size());
    const auto receiveLength = static_cast<uint32_t>(m_receiveBuffer.size());
    uint32_t s = 0;
    uint32_t r = 0;
    for (bool more = true; more;)
    {
        if (s + kHeaderSize > sendLength)
        {
            return LogBufferTooSmall(context, s + kHeaderSize, sendLength) != 0;
        }
        const uint8_t* sent = m_sendBuffer.data() + s;
        s += ImageSize(ReadWord(sent + 6));
        if (r + kHeaderSize > receiveLength)
        {
            return LogBufferTooSmall(context, r + kHeaderSize, receiveLength) != 0;
        }
        const uint8_t* received = m_receiveBuffer.data() + r;
        const uint16_t lengthWord = ReadWord(received + 6);
        const uint32_t w = r + kHeaderSize + (lengthWord & kLengthMask);
        if (w + 2 > receiveLength)
        {
            return LogBufferTooSmall(context, w + 2, receiveLength) != 0;
        }
        r = w + 2;
        const bool goOn = visit(sent, received, ReadWord(m_receiveBuffer.data() + w));
        more = goOn && (lengthWord & kMoreFollows) != 0;
    }
    return true;
}

bool CGatewayEtherCATToSocket::CheckDatagramHeaders() const
{
    bool match = false;
    const bool walked = WalkDatagramPairs("Check Datagram Header", [&](const uint8_t* sent, const uint8_t* received,
                                                                         uint16_t) {
        match = IsSameDatagram(sent, received);
        return !match && (ReadWord(sent + 6) & kMoreFollows) != 0;
    });
    return walked && match;
}

bool CGatewayEtherCATToSocket::CheckWorkingCounters() const
{
    const auto receiveLength = static_cast<uint32_t>(m_receiveBuffer.size());
    constexpr const char* kContext = "Check Working Counter";
    uint32_t r = 0;
    bool chain = true;
    bool seen = false;
    while (chain && !seen)
    {
        if (r + kHeaderSize > receiveLength)
        {
            return LogBufferTooSmall(kContext, r + kHeaderSize, receiveLength) != 0;
        }
        const uint16_t lengthWord = ReadWord(m_receiveBuffer.data() + r + 6);
        const uint32_t w = r + kHeaderSize + (lengthWord & kLengthMask);
        if (w + 2 > receiveLength)
        {
            return LogBufferTooSmall(kContext, w + 2, receiveLength) != 0;
        }
        r = w + 2;
        chain = (lengthWord & kMoreFollows) != 0;
        seen = ReadWord(m_receiveBuffer.data() + w) != 0;
    }
    return seen;
}

bool CGatewayEtherCATToSocket::CopyReceivedDataFrame()
{
    bool result = false;
    const bool walked = WalkDatagramPairs("Copy Received Data Frame", [&](const uint8_t* sent,
                                                                            const uint8_t* received,
                                                                            uint16_t workingCounter) {
        if (workingCounter == 0 || !IsSameDatagram(sent, received))
        {
            return true;
        }
        const uint32_t n = ReadWord(received + 6) & kLengthMask;
        const std::lock_guard<CDvxLightMutex> lock(m_mapLock);
        result = false;
        for (SImage& entry : m_images)
        {
            if (entry.answered)
            {
                continue;
            }
            if (entry.image == nullptr)
            {
                break;
            }
            std::vector<uint8_t>& image = *entry.image;
            // Only an image of the answered length takes the answer's bytes.
            if (image[0] != received[0] || image[1] != received[1] || image.size() != n + kImageOverhead)
            {
                continue;
            }
            std::memcpy(image.data() + kHeaderSize, received + kHeaderSize, n + 2);
            entry.answered = true;
            result = true;
            break;
        }
        return true;
    });
    return walked && result;
}

int CGatewayEtherCATToSocket::LogBufferTooSmall(const char* context, uint32_t requested, uint32_t available)
{
    const CUserDefinedMessageLevel level("MemAllocError");
    if (IsLogEnabled(LogTypeError, level))
    {
        CStdStr text;
        text.Format("%s: allocated buffer too small requested=%d, available=%d)\r\n", context,
                    static_cast<int>(requested), static_cast<int>(available));
        Log(LogTypeError, level, text);
    }
    return 0;
}

bool CGatewayEtherCATToSocket::ExchangeFrame(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                             uintptr_t transactionHandle, uint32_t timeout, CErrorInfo* errorInfo)
{
    CErrorInfo localError;
    CErrorInfo* error = errorInfo != nullptr ? errorInfo : &localError;
    const auto timedOut = [&]() {
        if (errorInfo != nullptr && m_errorHandling)
        {
            *errorInfo = CErrorInfo();
            SetError(ErrorCode::kEtherCatFrameNotReceived, errorInfo);
        }
        return false;
    };
    if (!JoinPendingDatagrams())
    {
        return timeout == 0 ? timedOut() : false;
    }
    const auto millisecondsSince = [](uint64_t start) {
        return static_cast<double>(CDvxClock::NowMicroseconds() - start) * 0.001;
    };
    const uint64_t start = CDvxClock::NowMicroseconds();
    // A frame that only reads goes out once more when nothing came back within half of what was
    // left of the time-out: a datagram lost on its way costs half the call, not all of it.
    bool resend = OnlyReads();
    uint32_t pause = kMissPauseMilliseconds;
    do
    {
        if (!SendFrame(interfaceManager, interfaceHandle, transactionHandle, error))
        {
            CDvxClock::Sleep(kSendRetryMilliseconds);
            continue;
        }
        bool missed = false;
        bool success = false;
        // The answer's span begins when the time left is read.
        const uint64_t answerStart = CDvxClock::NowMicroseconds();
        const uint32_t left = SpanLeft(start, timeout, answerStart);
        const uint32_t span = resend ? (left + 1) / 2 : left;
        // The first wait is the whole span, which has just begun; each further one what is left
        // of it, read once a round.
        uint32_t wait = span;
        do
        {
            if (ReceiveFrame(interfaceManager, interfaceHandle, transactionHandle, wait, error) &&
                CheckDatagramHeaders())
            {
                success = CheckWorkingCounters();
                missed = !success;
            }
        } while (!success && !missed && (wait = SpanLeft(answerStart, span, CDvxClock::NowMicroseconds())) != 0);
        if (success)
        {
            return CopyReceivedDataFrame();
        }
        if (!missed)
        {
            resend = false;
        }
        else if (millisecondsSince(start) < timeout)
        {
            // The frame came back unprocessed (a slave not ready yet, an answer held back): it
            // goes out again, after a pause that grows while the slave keeps the frame waiting.
            CDvxClock::Sleep(std::min(pause, SpanLeft(start, timeout, CDvxClock::NowMicroseconds())));
            pause = std::min(pause * 2, kLongestMissPauseMilliseconds);
        }
    } while (millisecondsSince(start) < timeout);
    return timedOut();
}

bool CGatewayEtherCATToSocket::OnlyReads() const
{
    constexpr uint8_t kReadCommands[] = {1, 4, 7, 10};
    for (size_t position = 0; position + kHeaderSize <= m_sendBuffer.size();)
    {
        const uint8_t* datagram = m_sendBuffer.data() + position;
        if (std::find(std::begin(kReadCommands), std::end(kReadCommands), datagram[0]) == std::end(kReadCommands))
        {
            return false;
        }
        position += ImageSize(ReadWord(datagram + 6));
    }
    return true;
}

uint32_t CGatewayEtherCATToSocket::SpanLeft(uint64_t begin, uint32_t span, uint64_t now)
{
    const uint64_t elapsed = now - begin;
    const uint64_t limit = static_cast<uint64_t>(span) * 1000;
    return elapsed >= limit ? 0u : static_cast<uint32_t>((limit - elapsed + 999) / 1000);
}

bool CGatewayEtherCATToSocket::SdoDownloadExpeditedRequest(CCommandRoot* command, CInterfaceManager* manager,
                                                           uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoOpening);
}

bool CGatewayEtherCATToSocket::SdoDownloadExpeditedResponse(CCommandRoot* command, CInterfaceManager* manager,
                                                            uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoContinuing);
}

bool CGatewayEtherCATToSocket::SdoUploadExpeditedRequest(CCommandRoot* command, CInterfaceManager* manager,
                                                         uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoOpening);
}

bool CGatewayEtherCATToSocket::SdoUploadExpeditedResponse(CCommandRoot* command, CInterfaceManager* manager,
                                                          uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoContinuing);
}

bool CGatewayEtherCATToSocket::SdoDownloadNormalRequest(CCommandRoot* command, CInterfaceManager* manager,
                                                        uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoDownloadNormal);
}

bool CGatewayEtherCATToSocket::SdoDownloadNormalResponse(CCommandRoot* command, CInterfaceManager* manager,
                                                         uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoContinuing);
}

bool CGatewayEtherCATToSocket::SdoDownloadSegmentRequest(CCommandRoot* command, CInterfaceManager* manager,
                                                         uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoSegmentData);
}

bool CGatewayEtherCATToSocket::SdoDownloadSegmentResponse(CCommandRoot* command, CInterfaceManager* manager,
                                                          uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoSegmentReserved);
}

bool CGatewayEtherCATToSocket::SdoUploadNormalRequest(CCommandRoot* command, CInterfaceManager* manager,
                                                      uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoOpening);
}

bool CGatewayEtherCATToSocket::SdoUploadNormalResponse(CCommandRoot* command, CInterfaceManager* manager,
                                                       uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoUploadNormal);
}

bool CGatewayEtherCATToSocket::SdoUploadSegmentRequest(CCommandRoot* command, CInterfaceManager* manager,
                                                       uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoSegmentReserved);
}

bool CGatewayEtherCATToSocket::SdoUploadSegmentResponse(CCommandRoot* command, CInterfaceManager* manager,
                                                        uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoSegmentData);
}

bool CGatewayEtherCATToSocket::AbortSdoTransferRequest(CCommandRoot* command, CInterfaceManager* manager,
                                                       uint32_t handle, uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kSdoAbort);
}

bool CGatewayEtherCATToSocket::Aprd(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                    uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kRawRead);
}

bool CGatewayEtherCATToSocket::Apwr(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                    uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kRawWrite);
}

bool CGatewayEtherCATToSocket::Fprd(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                    uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kRawRead);
}

bool CGatewayEtherCATToSocket::Fpwr(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                    uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kRawWrite);
}

bool CGatewayEtherCATToSocket::Brd(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                   uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kBroadcastRead);
}

bool CGatewayEtherCATToSocket::Bwr(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                   uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kRawWrite);
}

bool CGatewayEtherCATToSocket::Lrd(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                   uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kLogicalRead);
}

bool CGatewayEtherCATToSocket::Lwr(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                   uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kLogicalWrite);
}

bool CGatewayEtherCATToSocket::FoeWriteRequest(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                               uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kFoeOpening);
}

bool CGatewayEtherCATToSocket::FoeReadRequest(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                              uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kFoeOpening);
}

bool CGatewayEtherCATToSocket::FoeDataRequest(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                              uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kFoeContinuing);
}

bool CGatewayEtherCATToSocket::FoeAckRequest(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                             uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kFoeAck);
}

bool CGatewayEtherCATToSocket::FoeErrorRequest(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                               uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kFoeContinuing);
}

bool CGatewayEtherCATToSocket::FoeBusyRequest(CCommandRoot* command, CInterfaceManager* manager, uint32_t handle,
                                              uintptr_t transaction)
{
    return RunOperation(command, manager, handle, transaction, kFoeBusy);
}
