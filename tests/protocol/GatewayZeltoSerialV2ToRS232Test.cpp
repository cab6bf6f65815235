#include "protocol/GatewayZeltoSerialV2ToRS232.h"

#include "SerialTestLink.h"
#include "tests/protocol/ZeltoSerialV2FrameBytes.h"
#include "drivers/gateways/GatewayRS232ToWin32.h"
#include "protocol/Command_PS_ZeltoSerialV2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr int kOpCode = 0;
constexpr int kLen = 1;
constexpr int kData = 2;
constexpr int kCrc = 3;
constexpr uint32_t kTimeout = 1000;
// The time-outs are tested at the one a handle on RS232 starts with.
constexpr uint32_t kDefaultTimeout = CGatewayRS232ToWin32::kDefaultTimeout;

using serialtest::Frame;

Bytes Concat(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The route to the device, over the scripted interface manager and over the RS232 route to a
// pseudo-terminal.
class GatewayZeltoSerialV2ToRS232Concurrency : public ::testing::TestWithParam<ELinkKind>
{
protected:
    void SetUp() override
    {
        m_link = MakeSerialTestLink(GetParam());
        ASSERT_TRUE(m_link->IsReady());
    }

    void Define(CCommand_PS_ZeltoSerialV2& command, uint8_t opCode, const Bytes& data)
    {
        command.SetParameterData(kOpCode, &opCode, 1);
        command.SetParameterData(kData, data.data(), static_cast<uint32_t>(data.size()));
    }

    uint32_t Run(CCommand_PS_ZeltoSerialV2& command, uint32_t timeout = kTimeout)
    {
        return ExecuteOnLink(command, m_gateway, *m_link, timeout);
    }

    CScriptedInterfaceManager* Scripted() { return dynamic_cast<CScriptedInterfaceManager*>(m_link->GetManager()); }

    std::unique_ptr<CSerialTestLink> m_link;
    CGatewayZeltoSerialV2ToRS232 m_gateway;
};

INSTANTIATE_TEST_SUITE_P(Links, GatewayZeltoSerialV2ToRS232Concurrency,
                         ::testing::Values(ELinkKind::Scripted, ELinkKind::Rs232Pty),
                         [](const auto& info) { return std::string(GetLinkName(info.param)); });
}

// The worked examples go out as the protocol shows them; the device answers each with the same
// frame, whose stuffed 0x90 arrives doubled and is delivered once.
TEST_P(GatewayZeltoSerialV2ToRS232Concurrency, WorkedExamplesOnTheWire)
{
    struct SExample
    {
        uint8_t opCode;
        Bytes data;
        Bytes frame;
        uint8_t len;
        Bytes dataSent;
        uint16_t crc;
    };
    const SExample examples[] = {
        {0x10, {0x02, 0x03}, {0x90, 0x02, 0x10, 0x01, 0x02, 0x03, 0xC6, 0x40}, 1, {0x02, 0x03}, 0x40C6},
        {0x11, {0x90, 0x00}, {0x90, 0x02, 0x11, 0x01, 0x90, 0x90, 0x00, 0x5E, 0x81}, 1, {0x90, 0x00}, 0x815E},
        {0x12, {0x01}, {0x90, 0x02, 0x12, 0x01, 0x01, 0x00, 0x96, 0x4B}, 1, {0x01, 0x00}, 0x4B96},
        {0x13, {}, Frame(0x13, {}), 0, {}, 0},
    };
    for (const SExample& example : examples)
    {
        SCOPED_TRACE(int(example.opCode));
        CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
        Define(command, example.opCode, example.data);
        m_link->Play({{example.frame.size(), example.frame}});
        ASSERT_EQ(Run(command), 0u);
        const auto written = m_link->Stop();
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0], example.frame);
        EXPECT_EQ(command.GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(GetInputValue<uint8_t>(command, kLen), example.len);
        EXPECT_EQ(GetInputBytes(command, kData), example.dataSent);
        EXPECT_EQ(GetReturnValue<uint8_t>(command, kOpCode), example.opCode);
        EXPECT_EQ(GetReturnValue<uint8_t>(command, kLen), example.len);
        EXPECT_EQ(GetReturnBytes(command, kData), example.dataSent);
        EXPECT_EQ(GetReturnValue<uint16_t>(command, kCrc), GetInputValue<uint16_t>(command, kCrc));
        if (example.crc != 0)
        {
            EXPECT_EQ(GetInputValue<uint16_t>(command, kCrc), example.crc);
        }
    }
}

// Forms of an answer that the receiver must take apart: noise before the start, a doubled start
// byte, a restart inside a frame, stuffing in every field, and Len 0 read with the expected size.
TEST_P(GatewayZeltoSerialV2ToRS232Concurrency, AnswerForms)
{
    // OpCode 30, Len 0 and four data bytes; the CRC over Len, OpCode and the swapped data words.
    const uint16_t lenZeroCrc = ReferenceXmodem({0x00, 0x30, 0x02, 0x01, 0x04, 0x03});
    const Bytes lenZeroFrame = {0x90, 0x02, 0x30, 0x00, 0x01, 0x02, 0x03, 0x04, uint8_t(lenZeroCrc),
                                uint8_t(lenZeroCrc >> 8)};
    struct SAnswerForm
    {
        const char* name;
        Bytes answer;
        uint32_t expectedSize;
        uint8_t opCode;
        uint8_t len;
        Bytes data;
    };
    const SAnswerForm forms[] = {
        {"NoiseBeforeStart", Concat({0x00, 0x41, 0x13}, Frame(0x21, {0xAA, 0xBB})), 0, 0x21, 1, {0xAA, 0xBB}},
        {"DoubledStartByte", Concat({0x90}, Frame(0x21, {0xAA, 0xBB})), 0, 0x21, 1, {0xAA, 0xBB}},
        {"RestartInsideData", Concat({0x90, 0x02, 0x21, 0x02, 0x01, 0x90, 0x02}, Frame(0x22, {0x05, 0x06})), 0,
         0x22, 1, {0x05, 0x06}},
        {"StuffingEverywhere", Frame(0x90, {0x90, 0x90, 0x01, 0x90}), 0, 0x90, 2, {0x90, 0x90, 0x01, 0x90}},
        {"LenZeroWithExpectedSize", lenZeroFrame, 4, 0x30, 0, {0x01, 0x02, 0x03, 0x04}},
        {"LenZeroFreshCommand", Frame(0x31, {}), 0, 0x31, 0, {}},
    };
    for (const SAnswerForm& form : forms)
    {
        SCOPED_TRACE(form.name);
        CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
        Define(command, 0x20, {0x01, 0x02});
        const Bytes expected(form.expectedSize, 0xEE);
        command.SetReturnParameterData(kData, expected.data(), form.expectedSize);
        m_link->Play({{Frame(0x20, {0x01, 0x02}).size(), form.answer}});
        EXPECT_EQ(Run(command), 0u);
        m_link->Stop();
        EXPECT_EQ(GetReturnValue<uint8_t>(command, kOpCode), form.opCode);
        EXPECT_EQ(GetReturnValue<uint8_t>(command, kLen), form.len);
        EXPECT_EQ(GetReturnBytes(command, kData), form.data);
    }
}

// Every error of the framing that an answer or the port can provoke; the returns are zeroed.
TEST_P(GatewayZeltoSerialV2ToRS232Concurrency, FrameErrors)
{
    Bytes badCrc = Frame(0x10, {0x02, 0x03});
    badCrc.back() ^= 0x01;
    const Bytes complete = Frame(0x10, {0x02, 0x03, 0x04, 0x05});
    struct SFault
    {
        const char* name;
        Bytes answer;
        bool shortWrite;
        bool failedWrite;
        uint32_t code;
    };
    const SFault faults[] = {
        {"BadByteAfterDleInData", {0x90, 0x02, 0x10, 0x01, 0x90, 0x41, 0x00, 0x00}, false, false, 0x34000002},
        {"BadByteAfterStartDle", {0x90, 0x41, 0x00, 0x00, 0x00, 0x00}, false, false, 0x34000002},
        {"BadCrc", badCrc, false, false, 0x34000003},
        {"PortTakesFewerBytes", Frame(0x10, {}), true, false, 0x34000005},
        {"WriteFails", Frame(0x10, {}), false, true, 0x34000006},
        {"AnswerCutShort", Bytes(complete.begin(), complete.begin() + 6), false, false, 0x34000007},
        {"NoAnswer", {}, false, false, 0x34000007},
    };
    for (const SFault& fault : faults)
    {
        SCOPED_TRACE(fault.name);
        CScriptedInterfaceManager* scripted = Scripted();
        if ((fault.shortWrite || fault.failedWrite) && scripted == nullptr)
        {
            continue; // a pseudo-terminal takes every byte
        }
        if (scripted != nullptr)
        {
            scripted->m_shortWrite = fault.shortWrite ? 1 : 0;
            scripted->m_failWrites = fault.failedWrite;
        }
        CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
        Define(command, 0x20, {0x01, 0x02});
        m_link->Play({{Frame(0x20, {0x01, 0x02}).size(), fault.answer}});
        EXPECT_EQ(Run(command, kDefaultTimeout), fault.code);
        m_link->Stop();
        EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
        ASSERT_NE(command.GetResultErrorInfo()->GetProducer(), nullptr);
        EXPECT_EQ(command.GetResultErrorInfo()->GetProducer()->GetProducerName(), "GatewayZeltoSerialV2ToRS232");
        EXPECT_EQ(command.GetResultErrorInfo()->GetProducer()->GetLayer(), Layer::Protocol);
        EXPECT_EQ(GetReturnValue<uint8_t>(command, kOpCode), 0);
        EXPECT_EQ(GetReturnValue<uint8_t>(command, kLen), 0);
        EXPECT_EQ(GetReturnValue<uint16_t>(command, kCrc), 0);
        EXPECT_TRUE(GetReturnBytes(command, kData).empty());
        if (scripted != nullptr)
        {
            scripted->m_shortWrite = 0;
            scripted->m_failWrites = false;
        }
    }
}

// A line that keeps sending noise, or sends nothing, ends the reception at its time-out; one that
// keeps sending start bytes or restarts has begun a frame and may take as long as the longest
// frame at the port's baud rate beyond it. Each call after a failed one first lets the line
// settle: twice the failed call's time-out of quiet, or that and the longest frame's line time on
// a line that never falls quiet, where the request is not sent. Every lock is free afterwards: a
// command of another thread runs through at once.
TEST_P(GatewayZeltoSerialV2ToRS232Concurrency, NoisyOrSilentLineEndsWithinItsBoundAndFreesTheLocks)
{
    struct SPattern
    {
        Bytes bytes;
        bool beginsAFrame;
    };
    const SPattern patterns[] = {{{0x90}, true},
                                 {{0x90, 0x02, 0x10}, true},
                                 {{0x90, 0x02, 0x10, 0x05, 0x01}, true},
                                 {{0x41, 0x13}, false},
                                 {{}, false}};
    // The longest stuffed frame at 115200 baud, rounded up.
    const uint64_t frameTime =
        (CGatewayZeltoSerialV2ToI::kMaxStuffedFrameSize * 10 * 1000 + 115199) / 115200;
    const uint64_t slack = GetParam() == ELinkKind::Scripted ? 0 : 400;
    bool afterFailure = false;
    for (const SPattern& pattern : patterns)
    {
        SCOPED_TRACE(pattern.bytes.size());
        CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
        Define(command, 0x20, {0x01, 0x02});
        m_link->Play({{Frame(0x20, {0x01, 0x02}).size(), {}}}, pattern.bytes);
        const uint64_t start = m_link->Now();
        EXPECT_EQ(Run(command, kDefaultTimeout), 0x34000007u);
        const uint64_t elapsed = m_link->Now() - start;
        EXPECT_GE(elapsed, kDefaultTimeout);
        const uint64_t settle = afterFailure ? 2 * kDefaultTimeout + frameTime : 0;
        EXPECT_LE(elapsed, settle + kDefaultTimeout + (pattern.beginsAFrame ? frameTime : 0) +
                               CSerialTestLink::kPortTimeout + slack);
        afterFailure = true;

        auto other = std::async(std::launch::async, [this] {
            CCommand_PS_ZeltoSerialV2 next(CCommand_PS_ZeltoSerialV2::kProtocol);
            return Run(next, 0);
        });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(other.get(), 0x34000007u);
        m_link->Stop();
    }
}

namespace
{
class GatewayZeltoSerialV2ToRS232 : public ::testing::Test
{
protected:
    uint32_t Run(CCommand_PS_ZeltoSerialV2& command, uint32_t timeout = kTimeout)
    {
        return ExecuteOnLink(command, m_gateway, m_link, timeout);
    }

    CScriptedInterfaceManager& Manager() { return *static_cast<CScriptedInterfaceManager*>(m_link.GetManager()); }

    std::unique_ptr<CSerialTestLink> m_linkOwner = MakeSerialTestLink(ELinkKind::Scripted);
    CSerialTestLink& m_link = *m_linkOwner;
    CGatewayZeltoSerialV2ToRS232 m_gateway;
};
}

// A read needs at least what completes the current part of the frame and takes what else is
// there: an answer that is there, stuffed or not, comes in one read.
TEST_F(GatewayZeltoSerialV2ToRS232, AnAnswerThatIsThereComesInOneRead)
{
    CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
    m_link.Play({{0, Frame(0x21, {0x01, 0x02, 0x03, 0x04})}});
    ASSERT_EQ(Run(command), 0u);
    EXPECT_EQ(Manager().m_readRequests, (std::vector<uint32_t>{4}));
    EXPECT_EQ(Manager().m_resets, 1) << "the port is reset before the request";

    Manager().m_readRequests.clear();
    m_link.Play({{0, Frame(0x21, {0x90, 0x01})}});
    ASSERT_EQ(Run(command), 0u);
    EXPECT_EQ(Manager().m_readRequests, (std::vector<uint32_t>{4}));
    EXPECT_EQ(GetReturnBytes(command, kData), (Bytes{0x90, 0x01}));
}

// A read that comes up short inside a frame ends the reception: the bytes that did not come are
// never taken for zeros. The frame below is all zeros after its start, so that its CRC holds
// only when the missing bytes are made up.
TEST_F(GatewayZeltoSerialV2ToRS232, AShortReadInsideAFrameIsNotAFrame)
{
    const Bytes zeroFrame = {0x90, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    for (size_t cut : {size_t{4}, size_t{6}, size_t{9}, zeroFrame.size()})
    {
        SCOPED_TRACE(cut);
        CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
        const Bytes expected(4, 0xEE);
        command.SetReturnParameterData(kData, expected.data(), 4);
        m_link.Play({{0, Bytes(zeroFrame.begin(), zeroFrame.begin() + static_cast<std::ptrdiff_t>(cut))}});
        EXPECT_EQ(Run(command), cut == zeroFrame.size() ? 0u : 0x34000007u);
    }
}

// A line that hangs up during the call ends it at once, without reading on until the time-out.
TEST_F(GatewayZeltoSerialV2ToRS232, AHungUpLineEndsTheCallAtOnce)
{
    for (const Bytes& before : {Bytes{}, Bytes{0x41}, Bytes{0x90, 0x02, 0x21}})
    {
        SCOPED_TRACE(before.size());
        CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
        m_link.Play({{0, before}});
        Manager().m_hungUp = true;
        Manager().m_readRequests.clear();
        const uint64_t start = m_link.Now();
        EXPECT_EQ(Run(command, 60000), 0x34000007u);
        EXPECT_LE(m_link.Now() - start, 2u);
        EXPECT_LE(Manager().m_readRequests.size(), 3u) << "no read after the one that found the line gone";
        Manager().m_hungUp = false;
    }
}

// A time-out of 0 fails before anything is read; data that a frame cannot describe is refused
// before anything is sent.
TEST_F(GatewayZeltoSerialV2ToRS232, TimeoutZeroAndOverlongData)
{
    CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
    m_link.Play({{0, Frame(0x21, {})}});
    EXPECT_EQ(Run(command, 0), 0x34000007u);
    EXPECT_EQ(Manager().m_writes.size(), 1u);
    EXPECT_TRUE(Manager().m_readRequests.empty());

    const Bytes overlong(CZeltoSerialV2Frame::kMaxDataSize + 1, 0x01);
    command.SetParameterData(kData, overlong.data(), static_cast<uint32_t>(overlong.size()));
    m_link.Play({});
    const int resets = Manager().m_resets;
    EXPECT_EQ(Run(command), 0x1000000Cu);
    EXPECT_TRUE(Manager().m_writes.empty());
    EXPECT_EQ(Manager().m_resets, resets);
    EXPECT_EQ(GetInputBytes(command, kData), overlong) << "nothing was sent, so nothing is written back";

    const Bytes longest(CZeltoSerialV2Frame::kMaxDataSize, 0x01);
    command.SetParameterData(kData, longest.data(), static_cast<uint32_t>(longest.size()));
    m_link.Play({{0, Frame(0x21, {})}});
    EXPECT_EQ(Run(command), 0u);
    EXPECT_EQ(GetInputValue<uint8_t>(command, kLen), 255);
}

// An answer that comes after its call has given up is never taken for a later request's: late by
// 1 ms, by half the time-out, by the time-out and by twice it, followed by a read of the same
// object (the same request) that the device now answers with another value, or by a read of
// another object; also when that request's own answer is lost, after which a third read still gets
// its own value. Answers carry op code 0 and the device's code, as the drives answer.
TEST_F(GatewayZeltoSerialV2ToRS232, ALateAnswerIsNeverTakenForTheNextRequests)
{
    const Bytes sameObject = {0x01, 0x00, 0x20, 0x01};
    const Bytes otherObject = {0x01, 0x00, 0x20, 0x02};
    const auto answerOf = [](uint8_t value) { return Frame(0x00, {0, 0, 0, 0, value, 0, 0, 0}); };
    const Bytes lateValue = {0, 0, 0, 0, 0xA1, 0, 0, 0};
    const uint32_t timeout = kDefaultTimeout;
    const uint32_t lateBy[] = {1, timeout / 2, timeout, 2 * timeout};
    for (const uint32_t late : lateBy)
    {
        for (const Bytes* next : {&sameObject, &otherObject})
        {
            for (const bool nextLost : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "late by " << late << " ms, "
                                                << (next == &sameObject ? "same" : "other") << " object"
                                                << (nextLost ? ", its answer lost" : ""));
                CGatewayZeltoSerialV2ToRS232 gateway;
                const auto run = [&](const Bytes& request, Bytes& data) {
                    CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
                    const uint8_t opCode = 0x60;
                    command.SetParameterData(kOpCode, &opCode, 1);
                    command.SetParameterData(kData, request.data(), static_cast<uint32_t>(request.size()));
                    const uint32_t code = ExecuteOnLink(command, gateway, m_link, timeout);
                    data = GetReturnBytes(command, kData);
                    return code;
                };
                const size_t requestSize = Frame(0x60, sameObject).size();
                m_link.Play({{requestSize, answerOf(0xA1), timeout + late},
                             {requestSize, nextLost ? Bytes{} : answerOf(0xB2)},
                             {requestSize, answerOf(0xC3)}});
                Bytes data;
                EXPECT_EQ(run(sameObject, data), 0x34000007u);
                const uint32_t nextCode = run(*next, data);
                EXPECT_NE(data, lateValue);
                if (nextLost)
                {
                    EXPECT_EQ(nextCode, 0x34000007u);
                }
                else
                {
                    EXPECT_EQ(nextCode, 0u);
                    EXPECT_EQ(data, (Bytes{0, 0, 0, 0, 0xB2, 0, 0, 0}));
                }
                EXPECT_EQ(run(sameObject, data), 0u);
                EXPECT_EQ(data, (Bytes{0, 0, 0, 0, 0xC3, 0, 0, 0}));
                EXPECT_EQ(Manager().m_writes.size(), 3u) << "every request went out once";
            }
        }
    }
}

// On a line where no call failed the requests go out without any wait before them.
TEST_F(GatewayZeltoSerialV2ToRS232, NoSettleWhereNoCallFailed)
{
    CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
    m_link.Play({{0, Frame(0x00, {1, 2})}, {0, Frame(0x00, {3, 4})}});
    const uint64_t start = m_link.Now();
    ASSERT_EQ(Run(command), 0u);
    ASSERT_EQ(Run(command), 0u);
    EXPECT_LE(m_link.Now() - start, 4u);
    EXPECT_EQ(GetReturnBytes(command, kData), (Bytes{3, 4}));
}

// An answer still arriving at the line's pace is read whole, also when it takes longer than the
// time-out: at 9600 baud (a millisecond a byte) with the default time-out, the longest data
// without stuffing (518 bytes on the line) and with every byte stuffed (1,030 bytes).
TEST_F(GatewayZeltoSerialV2ToRS232, AnAnswerAtTheLinesPaceIsReadWhole)
{
    Manager().m_baudrate = 9600;
    Manager().m_portTimeout = kDefaultTimeout;
    Manager().m_bytePace = 1;
    for (const uint8_t value : {uint8_t{0x11}, uint8_t{0x90}})
    {
        SCOPED_TRACE(int(value));
        const Bytes data(CZeltoSerialV2Frame::kMaxDataSize, value);
        const Bytes answer = Frame(0x00, data);
        ASSERT_GT(answer.size(), kDefaultTimeout);
        CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
        m_link.Play({{0, answer}});
        const uint64_t start = m_link.Now();
        ASSERT_EQ(Run(command, kDefaultTimeout), 0u);
        EXPECT_GE(m_link.Now() - start, answer.size() - 1);
        EXPECT_EQ(GetReturnBytes(command, kData), data);
    }
}
