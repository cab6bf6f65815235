// What the fuzz targets of the SDO answers share: an honest SDO server of one object (CiA 301,
// expedited and segmented) whose answers the input damages, on the CAN port in memory under the
// CANopen gateway, with the exchanges it had; the runs of a command on the protocol stack or on a
// device gateway above it, each checked against those exchanges; and the object commands of the
// device gateways of the Kora numbering and of the second numbering.
#pragma once

#include "core/gateway/Gateway.h"
#include "protocol/Command_PS_CANopen.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/CanSdoPeer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace CanSdoFuzz
{
using Bytes = std::vector<uint8_t>;
using C = CCommand_PS_CANopen;

constexpr uint8_t kNode = 5;
constexpr uint16_t kIndex = 0x2000;
constexpr uint8_t kSubIndex = 1;
constexpr uint32_t kOwner = 3;
// The most commands one transfer of an input runs.
constexpr int kMostSteps = 40;

// A request of the client and the frames the server answered it with.
struct SExchange
{
    CCANopenFrame request;
    CCanSdoPeerPort::Answer answers;
};

// What the server and the checks share: the exchanges so far, and whether the server has turned
// honest (no more damage).
struct SServerLog
{
    std::vector<SExchange> exchanges;
    bool honest = false;
};

class CDamagedServer
{
public:
    CDamagedServer(CFuzzInput& input, SServerLog& log, size_t objectSize) : m_input(input), m_log(log)
    {
        for (size_t i = 0; i < objectSize; ++i)
        {
            m_object.push_back(static_cast<uint8_t>(i * 37 + 5));
        }
    }

    CCanSdoPeerPort::Answer operator()(const CCANopenFrame& request)
    {
        CCanSdoPeerPort::Answer answers = Damaged(request);
        m_log.exchanges.push_back({request, answers});
        if (!answers.empty())
        {
            m_last = answers.back();
        }
        return answers;
    }

private:
    CCanSdoPeerPort::Answer Damaged(const CCANopenFrame& request)
    {
        CCANopenFrame answer = Honest(request);
        CCanSdoPeerPort::Answer answers;
        switch (m_log.honest ? 0 : m_input.Next() % 10)
        {
        case 1:
            answer.dlc = static_cast<uint16_t>(m_input.Next() % 9);
            break;
        case 2:
            answer.data[m_input.Next() % 8] = m_input.Next();
            break;
        case 3:
            // An abort, with a code the input gives (0 included).
            answer.data[0] = 0x80;
            for (size_t i = 4; i < 8; ++i)
            {
                answer.data[i] = m_input.Next() % 2 == 0 ? 0 : m_input.Next();
            }
            break;
        case 4:
            return {};
        case 5:
            answer.cobId += 1;
            break;
        case 6:
            answer.data[0] ^= 0x10;
            break;
        case 7:
            answer.data[0] = m_input.Next();
            break;
        case 8:
            // The answer to the last request again, before this one.
            answers.push_back(m_last);
            break;
        case 9:
            answer.data[1 + m_input.Next() % 3] ^= m_input.Next();
            break;
        default:
            break;
        }
        answers.push_back(answer);
        return answers;
    }

    static CCANopenFrame Frame(const std::array<uint8_t, 8>& bytes)
    {
        return CCanSdoPeerPort::AnswerFrame(kNode, Bytes(bytes.begin(), bytes.end()));
    }

    CCANopenFrame Honest(const CCANopenFrame& request)
    {
        const uint8_t command = request.data[0];
        const uint8_t toggle = command & 0x10;
        std::array<uint8_t, 8> bytes = {0, request.data[1], request.data[2], request.data[3], 0, 0, 0, 0};
        switch (command >> 5)
        {
        case 0:
            return Frame({static_cast<uint8_t>(0x20 | toggle), 0, 0, 0, 0, 0, 0, 0});
        case 1:
            bytes[0] = 0x60;
            return Frame(bytes);
        case 2:
            m_uploaded = 0;
            if (m_object.size() <= 4)
            {
                bytes[0] = static_cast<uint8_t>(0x43 | (4 - m_object.size()) << 2);
                std::copy(m_object.begin(), m_object.end(), bytes.begin() + 4);
            }
            else
            {
                bytes[0] = 0x41;
                bytes[4] = static_cast<uint8_t>(m_object.size());
            }
            return Frame(bytes);
        case 3: {
            const size_t count = std::min<size_t>(7, m_object.size() - m_uploaded);
            const bool last = m_uploaded + count >= m_object.size();
            std::array<uint8_t, 8> segment{};
            segment[0] = static_cast<uint8_t>(toggle | (7 - count) << 1 | (last ? 1 : 0));
            std::copy_n(m_object.begin() + static_cast<std::ptrdiff_t>(m_uploaded), count, segment.begin() + 1);
            m_uploaded += count;
            return Frame(segment);
        }
        case 7:
            bytes[0] = 0xE0;
            return Frame(bytes);
        default:
            return Frame({0x80, request.data[1], request.data[2], request.data[3], 0x01, 0x00, 0x04, 0x05});
        }
    }

    CFuzzInput& m_input;
    SServerLog& m_log;
    Bytes m_object;
    size_t m_uploaded = 0;
    CCANopenFrame m_last;
};

inline Bytes ReturnBytes(const CCommandRoot& command, int index)
{
    Bytes bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

template <class T> void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

template <class T> T Returned(const CCommandRoot& command, int index)
{
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

// Whether a frame of the node's server holds, within its length, the bytes at the positions.
inline bool Carries(const CCANopenFrame& frame, size_t first, const Bytes& bytes)
{
    return frame.cobId == 0x580u + kNode && first + bytes.size() <= frame.dlc &&
           std::equal(bytes.begin(), bytes.end(), frame.data.begin() + static_cast<std::ptrdiff_t>(first));
}

class CRoute
{
public:
    CRoute(CFuzzInput& input, size_t objectSize) : m_stack(100)
    {
        m_stack.m_port.m_server = CDamagedServer(input, m_log, objectSize);
    }

    // Runs a command of the protocol stack, or of a device gateway over it. A success returns in
    // the data return (when given) only bytes the server sent, and every download request it made
    // was acknowledged.
    bool Run(CCommandRoot& command, CGateway* deviceGateway, int dataReturn)
    {
        const size_t first = m_log.exchanges.size();
        command.GetLayerParameterStack()->SetLockOwner(kOwner);
        bool ok = false;
        if (deviceGateway != nullptr)
        {
            command.SetGateway(deviceGateway);
            ok = command.Execute(&m_stack, CCanSdoPeerStack::kHandle, 0) != 0;
        }
        else
        {
            ok = m_stack.ExecuteCommand(&command, CCanSdoPeerStack::kHandle, 0);
        }
        if (ok && dataReturn >= 0)
        {
            FuzzCheck(m_stack.m_port.IsFromAnswers(ReturnBytes(command, dataReturn)),
                      "a successful read returns bytes the server did not send");
        }
        // The protocol stack's commands succeed also with the server's abort, which they return.
        const bool aborted = deviceGateway == nullptr && ok && AbortCodeOf(command) != 0;
        if (ok && !aborted)
        {
            for (size_t exchange = first; exchange < m_log.exchanges.size(); ++exchange)
            {
                FuzzCheck(IsAcknowledged(exchange, deviceGateway != nullptr), "a download succeeds without the server's acknowledgement");
            }
        }
        if (aborted)
        {
            FuzzCheck(SentAbort(first, AbortCodeOf(command)), "an abort code returned that the server did not send");
        }
        return ok;
    }

    // The server turns honest: an upload of the object now succeeds, whatever came before.
    void CheckNextCallWorks()
    {
        m_log.honest = true;
        C upload(C::kInitiateSdoUpload);
        Set<uint32_t>(upload, 0, 0x600u + kNode);
        Set<uint32_t>(upload, 1, 0x580u + kNode);
        Set<uint16_t>(upload, 2, kIndex);
        Set<uint8_t>(upload, 3, kSubIndex);
        FuzzCheck(Run(upload, nullptr, -1) && Returned<uint32_t>(upload, 7) == 0,
                  "an upload from an honest server fails after damaged answers");
    }

    CCanSdoPeerStack m_stack;
    SServerLog m_log;

private:
    static uint32_t AbortCodeOf(const CCommandRoot& command)
    {
        switch (command.GetCommandId())
        {
        case C::kInitiateSdoDownload:
            return Returned<uint32_t>(command, 3);
        case C::kDownloadSdoSegment:
        case C::kNetworkIndication:
            return Returned<uint32_t>(command, command.GetCommandId() == C::kNetworkIndication ? 3 : 2);
        case C::kInitiateSdoUpload:
            return Returned<uint32_t>(command, 7);
        case C::kUploadSdoSegment:
            return Returned<uint32_t>(command, 5);
        default:
            return 0;
        }
    }

    // A download request (initiate or segment) is acknowledged by an answer to it (the port is
    // reset before each request, so no earlier answer is read): the initiate's by its specifier and
    // multiplexer, a segment's by its specifier, and through a device gateway also by its toggle,
    // which the protocol stack only returns (the other bits of the command byte are reserved).
    bool IsAcknowledged(size_t exchange, bool toggleCompared) const
    {
        const SExchange& current = m_log.exchanges[exchange];
        const uint8_t specifier = current.request.data[0] >> 5;
        if (specifier > 1)
        {
            return true;
        }
        const bool initiate = specifier == 1;
        const uint8_t mask = initiate || !toggleCompared ? 0xE0 : 0xF0;
        const uint8_t expected = initiate ? 0x60 : static_cast<uint8_t>(0x20 | (current.request.data[0] & 0x10 & mask));
        const Bytes multiplexer(current.request.data.begin() + 1, current.request.data.begin() + 4);
        return std::any_of(current.answers.begin(), current.answers.end(), [&](const CCANopenFrame& answer) {
            return Carries(answer, 0, {answer.data[0]}) && (answer.data[0] & mask) == expected &&
                   (!initiate || Carries(answer, 1, multiplexer));
        });
    }

    // Whether the server answered with an abort (its specifier; the other bits of the command byte
    // are reserved) of the code since the exchange.
    bool SentAbort(size_t first, uint32_t code) const
    {
        const Bytes codeBytes = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                                 static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 24)};
        for (size_t exchange = first; exchange < m_log.exchanges.size(); ++exchange)
        {
            for (const CCANopenFrame& answer : m_log.exchanges[exchange].answers)
            {
                if (Carries(answer, 0, {answer.data[0]}) && (answer.data[0] & 0xE0) == 0x80 &&
                    Carries(answer, 4, codeBytes))
                {
                    return true;
                }
            }
        }
        return false;
    }
};

inline void SetNodeId(CGateway& gateway, const char* name)
{
    const uint8_t node = kNode;
    gateway.GetParameterSet()->AddEntry(name, &node, 1);
    gateway.SetParameterValue(name, &node, 1);
}

// A device gateway's read: the expedited read, then the segmented one with its segments.
template <class TCommand>
void RunDeviceRead(CRoute& route, CGateway& gateway, uint32_t family, bool secondNumbering,
                   const std::function<void(CCommandRoot&)>& address, int readData, int segmentData,
                   const std::function<void(CCommandRoot&, bool toggle)>& segmentInputs,
                   const std::function<bool(const CCommandRoot&)>& isLast,
                   const std::function<uint32_t(const CCommandRoot&)>& countOf)
{
    TCommand read(family | 0x10);
    address(read);
    route.Run(read, &gateway, readData);
    TCommand initiate(family | (secondNumbering ? 0x11 : 0x12));
    address(initiate);
    if (!route.Run(initiate, &gateway, secondNumbering ? 3 : -1))
    {
        return;
    }
    bool toggle = false;
    for (int step = 0; step < kMostSteps; ++step)
    {
        TCommand segment(family | (secondNumbering ? 0x12 : 0x14));
        segmentInputs(segment, toggle);
        if (!route.Run(segment, &gateway, segmentData))
        {
            return;
        }
        FuzzCheck(countOf(segment) == segment.GetReturnParameterLength(segmentData),
                  "a segment read counts other bytes than it returns");
        if (isLast(segment))
        {
            return;
        }
        toggle = !toggle;
    }
    TCommand abort(family | 0x16);
    address(abort);
    route.Run(abort, &gateway, -1);
}

// The object address of the numbered families: index and subindex, with the node after them in
// the Kora numbering (the second numbering takes "NodeId").
inline void NumberedAddress(CCommandRoot& command, bool secondNumbering)
{
    Set<uint16_t>(command, 0, kIndex);
    Set<uint8_t>(command, 1, kSubIndex);
    if (!secondNumbering)
    {
        Set<uint8_t>(command, 2, kNode);
    }
}

// The read of a device gateway of the Kora numbering (control byte: count, toggle 0x40, more
// 0x80) or of the second numbering (toggle 1 and last 2, the count beside them).
template <class TCommand> void RunNumberedRead(CRoute& route, CGateway& gateway, uint32_t family, bool secondNumbering)
{
    const auto address = [secondNumbering](CCommandRoot& command) { NumberedAddress(command, secondNumbering); };
    if (secondNumbering)
    {
        RunDeviceRead<TCommand>(
            route, gateway, family, true, address, 1, 3,
            [](CCommandRoot& command, bool toggle) {
                Set<uint8_t>(command, 0, toggle ? 1 : 0);
                Set<uint32_t>(command, 1, 7);
            },
            [](const CCommandRoot& command) { return (Returned<uint8_t>(command, 1) & 0x02) != 0; },
            [](const CCommandRoot& command) { return Returned<uint32_t>(command, 2); });
        return;
    }
    RunDeviceRead<TCommand>(
        route, gateway, family, false, address, 1, 2,
        [](CCommandRoot& command, bool toggle) {
            Set<uint16_t>(command, 0, kNode);
            Set<uint8_t>(command, 1, toggle ? 0x40 : 0);
        },
        [](const CCommandRoot& command) { return (Returned<uint8_t>(command, 1) & 0x80) == 0; },
        [](const CCommandRoot& command) { return Returned<uint8_t>(command, 1) & 0x3Fu; });
}

// The writes of a numbered device gateway: an expedited write of a few bytes, then a segmented
// write of the object size in segments of the sizes the input gives.
template <class TCommand>
void RunNumberedWrite(CRoute& route, CGateway& gateway, CFuzzInput& input, uint32_t family, bool secondNumbering)
{
    const int next = secondNumbering ? 2 : 3;
    TCommand write(family | (secondNumbering ? 0x13 : 0x11));
    NumberedAddress(write, secondNumbering);
    const Bytes small(1 + input.Next() % 4, input.Next());
    write.SetParameterData(next, small.data(), static_cast<uint32_t>(small.size()));
    Set<uint32_t>(write, next + 1, static_cast<uint32_t>(small.size()));
    route.Run(write, &gateway, -1);

    const uint32_t size = 1 + input.Next() % 30;
    TCommand initiate(family | (secondNumbering ? 0x14 : 0x13));
    NumberedAddress(initiate, secondNumbering);
    Set<uint32_t>(initiate, next, size);
    if (!route.Run(initiate, &gateway, -1))
    {
        return;
    }
    bool toggle = false;
    for (uint32_t written = 0; written < size;)
    {
        const uint32_t count = std::min<uint32_t>(size - written, 1 + input.Next() % 7);
        const bool last = written + count >= size;
        const Bytes data(count, input.Next());
        TCommand segment(family | 0x15);
        if (secondNumbering)
        {
            Set<uint8_t>(segment, 0, static_cast<uint8_t>((toggle ? 1 : 0) | (last ? 2 : 0)));
            segment.SetParameterData(1, data.data(), count);
        }
        else
        {
            Set<uint16_t>(segment, 0, kNode);
            Set<uint8_t>(segment, 1, static_cast<uint8_t>(count | (toggle ? 0x40 : 0) | (last ? 0 : 0x80)));
            segment.SetParameterData(2, data.data(), count);
        }
        if (!route.Run(segment, &gateway, -1))
        {
            return;
        }
        written += count;
        toggle = !toggle;
    }
}
}
