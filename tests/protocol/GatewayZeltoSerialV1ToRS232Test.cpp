#include "protocol/GatewayZeltoSerialV1ToRS232.h"

#include "SerialTestLink.h"
#include "drivers/gateways/GatewayRS232ToWin32.h"
#include "protocol/Command_PS_ZeltoSerialV1.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr int kOpCode = 0;
constexpr int kLenMinusOne = 1;
constexpr int kData = 2;
constexpr int kCrc = 3;
constexpr uint32_t kTimeout = 1000;
// The time-outs are tested at the one a handle on RS232 starts with.
constexpr uint32_t kDefaultTimeout = CGatewayRS232ToWin32::kDefaultTimeout;
constexpr uint8_t kOk = 'O';
constexpr uint8_t kNo = 'F';

// The worked example of an answer: OpCode 11, data 01 02 03 04.
const Bytes kAnswer = {0x11, 0x01, 0x01, 0x02, 0x03, 0x04, 0x8A, 0xD3};

// The device's part of one request with answer: it accepts the OpCode and the rest of the
// request, then sends the answer's OpCode, waits for the host's 'O', sends the rest of the
// answer and takes the host's verdict.
std::vector<SDeviceStep> AnsweringDevice(size_t requestSize, const Bytes& answer)
{
    return {{1, {kOk}}, {requestSize - 1, {kOk, answer[0]}}, {1, Bytes(answer.begin() + 1, answer.end())}, {1, {}}};
}

class GatewayZeltoSerialV1ToRS232Concurrency : public ::testing::TestWithParam<ELinkKind>
{
protected:
    void SetUp() override
    {
        m_link = MakeSerialTestLink(GetParam());
        ASSERT_TRUE(m_link->IsReady());
    }

    static void Define(CCommandRoot& command, uint8_t opCode, const Bytes& data)
    {
        command.SetParameterData(kOpCode, &opCode, 1);
        command.SetParameterData(kData, data.data(), static_cast<uint32_t>(data.size()));
    }

    uint32_t Run(CCommandRoot& command, uint32_t timeout = kTimeout)
    {
        return ExecuteOnLink(command, m_gateway, *m_link, timeout);
    }

    CScriptedInterfaceManager* Scripted() { return dynamic_cast<CScriptedInterfaceManager*>(m_link->GetManager()); }

    std::unique_ptr<CSerialTestLink> m_link;
    CGatewayZeltoSerialV1ToRS232 m_gateway;
};

INSTANTIATE_TEST_SUITE_P(Links, GatewayZeltoSerialV1ToRS232Concurrency,
                         ::testing::Values(ELinkKind::Scripted, ELinkKind::Rs232Pty),
                         [](const auto& info) { return std::string(GetLinkName(info.param)); });
}

// The worked examples as requests, each acknowledged step by step, with the worked answer.
TEST_P(GatewayZeltoSerialV1ToRS232Concurrency, WorkedExamplesOnTheWire)
{
    struct SExample
    {
        uint8_t opCode;
        Bytes data;
        Bytes frame;
        Bytes dataSent;
    };
    SExample examples[] = {
        {0x10, {0x02, 0x03}, {0x10, 0x00, 0x02, 0x03, 0xB6, 0x6E}, {0x02, 0x03}},
        {0x10, {}, {0x10, 0x00, 0x73, 0x03}, {}},
        {0x11, {0x01, 0x02, 0x03, 0x04}, {0x11, 0x01, 0x01, 0x02, 0x03, 0x04, 0x8A, 0xD3}, {0x01, 0x02, 0x03, 0x04}},
        {0x11, {0x01, 0x02, 0x03}, {0x11, 0x01, 0x01, 0x02, 0x03, 0x00}, {0x01, 0x02, 0x03, 0x00}},
    };
    // Three bytes go out as two words, the CRC over OpCode, Len-1 and the words swapped.
    const uint16_t oddCrc = ReferenceXmodem({0x11, 0x01, 0x02, 0x01, 0x00, 0x03});
    examples[3].frame.push_back(uint8_t(oddCrc));
    examples[3].frame.push_back(uint8_t(oddCrc >> 8));
    for (const SExample& example : examples)
    {
        SCOPED_TRACE(example.frame.size());
        CCommand_PS_ZeltoSerialV1 command(CCommand_PS_ZeltoSerialV1::kProtocol);
        Define(command, example.opCode, example.data);
        m_link->Play(AnsweringDevice(example.frame.size(), kAnswer));
        ASSERT_EQ(Run(command), 0u);
        const auto written = m_link->Stop();
        ASSERT_EQ(written.size(), 4u);
        EXPECT_EQ(written[0], Bytes{example.opCode});
        EXPECT_EQ(written[1], Bytes(example.frame.begin() + 1, example.frame.end())) << "the rest of the request";
        EXPECT_EQ(written[2], Bytes{kOk});
        EXPECT_EQ(written[3], Bytes{kOk});
        EXPECT_EQ(GetInputValue<uint8_t>(command, kLenMinusOne), example.frame[1]);
        EXPECT_EQ(GetInputBytes(command, kData), example.dataSent);
        EXPECT_EQ(GetReturnValue<uint8_t>(command, kOpCode), 0x11);
        EXPECT_EQ(GetReturnValue<uint8_t>(command, kLenMinusOne), 0x01);
        EXPECT_EQ(GetReturnBytes(command, kData), (Bytes{0x01, 0x02, 0x03, 0x04}));
        EXPECT_EQ(GetReturnValue<uint16_t>(command, kCrc), 0xD38A);
    }
}

// A failure at any step ends the exchange there; the returns stay empty.
TEST_P(GatewayZeltoSerialV1ToRS232Concurrency, FailingSteps)
{
    Bytes badAnswer = kAnswer;
    badAnswer.back() ^= 0x01;
    struct SFault
    {
        const char* name;
        std::vector<SDeviceStep> device;
        size_t hostWrites;
        bool scriptedOnly;
        bool failWrites;
        uint32_t shortWrite;
        uint32_t code;
    };
    const SFault faults[] = {
        {"OpCodeRejected", {{1, {kNo}}}, 1, false, false, 0, 0x31000001},
        {"RestRejected", {{1, {kOk}}, {5, {kNo}}}, 2, false, false, 0, 0x31000001},
        {"AnswerWithBadCrc", AnsweringDevice(6, badAnswer), 4, false, false, 0, 0x31000003},
        {"NoAcknowledge", {{1, {}}}, 1, false, false, 0, 0x21000002},
        {"AnswerCutShort", {{1, {kOk}}, {5, {kOk, 0x11}}, {1, {0x01, 0x01, 0x02}}}, 3, false, false, 0, 0x21000002},
        {"WriteFails", {}, 1, true, true, 0, 0x21000001},
        {"PortTakesFewerBytes", {}, 1, true, false, 1, 0x10000001},
    };
    for (const SFault& fault : faults)
    {
        SCOPED_TRACE(fault.name);
        CScriptedInterfaceManager* scripted = Scripted();
        if (fault.scriptedOnly && scripted == nullptr)
        {
            continue;
        }
        if (scripted != nullptr)
        {
            scripted->m_failWrites = fault.failWrites;
            scripted->m_shortWrite = fault.shortWrite;
        }
        CCommand_PS_ZeltoSerialV1 command(CCommand_PS_ZeltoSerialV1::kProtocol);
        Define(command, 0x10, {0x02, 0x03});
        m_link->Play(fault.device);
        EXPECT_EQ(Run(command, kDefaultTimeout), fault.code);
        m_link->Stop();
        if (scripted != nullptr)
        {
            EXPECT_EQ(scripted->m_writes.size(), fault.hostWrites);
            if (fault.name == std::string("AnswerWithBadCrc"))
            {
                EXPECT_EQ(scripted->m_writes.back(), Bytes{kNo});
            }
            scripted->m_failWrites = false;
            scripted->m_shortWrite = 0;
        }
        EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(GetReturnValue<uint8_t>(command, kOpCode), 0);
        EXPECT_TRUE(GetReturnBytes(command, kData).empty());
    }
}

// SendFrame ends after the second acknowledge; a device that then stays silent or sends noise
// ends ProcessProtocol at its time-out (plus the port's reads of one answer).
TEST_P(GatewayZeltoSerialV1ToRS232Concurrency, SendFrameAndTheWaitForTheAnswer)
{
    CCommand_PS_ZeltoSerialV1 send(CCommand_PS_ZeltoSerialV1::kSendFrame);
    Define(send, 0x10, {0x02, 0x03});
    m_link->Play({{1, {kOk}}, {5, {kOk}}});
    EXPECT_EQ(Run(send), 0u);
    EXPECT_EQ(m_link->Stop().size(), 2u);
    EXPECT_EQ(GetInputValue<uint16_t>(send, kCrc), 0x6EB6);

    const uint64_t slack = GetParam() == ELinkKind::Scripted ? 0 : 400;
    for (const Bytes& noise : {Bytes{}, Bytes{0x41}})
    {
        CCommand_PS_ZeltoSerialV1 command(CCommand_PS_ZeltoSerialV1::kProtocol);
        Define(command, 0x10, {0x02, 0x03});
        m_link->Play({{1, {kOk}}, {5, {kOk}}}, noise);
        const uint64_t start = m_link->Now();
        EXPECT_NE(Run(command, kDefaultTimeout), 0u);
        EXPECT_LE(m_link->Now() - start, kDefaultTimeout + 3 * CSerialTestLink::kPortTimeout + slack);
        m_link->Stop();
    }
}

namespace
{
class GatewayZeltoSerialV1ToRS232 : public ::testing::Test
{
protected:
    uint32_t Run(CCommandRoot& command, uint32_t timeout = kTimeout)
    {
        return ExecuteOnLink(command, m_gateway, *m_link, timeout);
    }

    CScriptedInterfaceManager& Manager() { return *static_cast<CScriptedInterfaceManager*>(m_link->GetManager()); }

    std::unique_ptr<CSerialTestLink> m_link = MakeSerialTestLink(ELinkKind::Scripted);
    CGatewayZeltoSerialV1ToRS232 m_gateway;
};
}

// A silent device: the wait for the answer ends at the time-out with the last read's error, and a
// time-out of 0 allows exactly one read.
TEST_F(GatewayZeltoSerialV1ToRS232, SilentDeviceAndTimeoutZero)
{
    CCommand_PS_ZeltoSerialV1 command(CCommand_PS_ZeltoSerialV1::kProtocol);
    m_link->Play({{1, {kOk}}, {3, {kOk}}});
    EXPECT_EQ(Run(command, 1000), 0x21000002u);
    EXPECT_EQ(Manager().m_readRequests.size(), 2u + 1000 / CSerialTestLink::kPortTimeout);

    Manager().m_readRequests.clear();
    m_link->Play({{1, {kOk}}, {3, {kOk}}});
    EXPECT_EQ(Run(command, 0), 0x21000002u);
    EXPECT_EQ(Manager().m_readRequests.size(), 3u);
}

// Data that Len-1 cannot describe is refused before anything is sent.
TEST_F(GatewayZeltoSerialV1ToRS232, OverlongDataIsRefused)
{
    CCommand_PS_ZeltoSerialV1 command(CCommand_PS_ZeltoSerialV1::kSendFrame);
    const Bytes overlong(CZeltoSerialV1Frame::kMaxDataSize + 1, 0x01);
    command.SetParameterData(kData, overlong.data(), static_cast<uint32_t>(overlong.size()));
    m_link->Play({});
    EXPECT_EQ(Run(command), 0x1000000Cu);
    EXPECT_TRUE(Manager().m_writes.empty());
    EXPECT_EQ(Manager().m_resets, 0);
}

// A device that hangs up while the host waits for its answer ends the call at once with the
// read's error, without reading on until the time-out.
TEST_F(GatewayZeltoSerialV1ToRS232, AHungUpDeviceEndsTheWaitAtOnce)
{
    CCommand_PS_ZeltoSerialV1 command(CCommand_PS_ZeltoSerialV1::kProtocol);
    m_link->Play({{1, {kOk}}, {3, {kOk}}});
    Manager().m_hungUp = true;
    const uint64_t start = m_link->Now();
    EXPECT_EQ(Run(command, 60000), 0x20000006u);
    EXPECT_LE(m_link->Now() - start, 5u);
    EXPECT_EQ(Manager().m_readRequests.size(), 3u) << "two acknowledges, then the one read that found the line gone";
}
