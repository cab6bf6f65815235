// The faults that tests inject into PraxSimulator, each seen on the wire as planned.
#include "simulator/SimFaultPlan.h"
#include "tests/simulator/SimulatorLineFixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
// The steady clock does not jump when the system time is set, so differences between two calls can
// be trusted as elapsed time.
int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Starts the simulator with a test's fault options and connects m_line to it. The number after @
// counts the requests from 1, so a read added ahead of the faulty request moves the fault to
// another one.
class PraxSimulatorFaults : public CSimulatorLineTest
{
protected:
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void Start(const std::vector<std::string>& faults, bool overSocket = false)
    {
        const std::string file = m_process.WriteFile("kora4.sim", GetKora4ModelText());
        std::vector<std::string> arguments = {overSocket ? "-pn:Faults" : "--pty", "-cf:" + file};
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        ASSERT_TRUE(m_process.Start(arguments));
        if (overSocket)
        {
            ASSERT_TRUE(m_line.ConnectSocket(m_process.GetSocketFolder() + "/Faults.sock", 5000))
                << m_process.GetErrorOutput();
            return;
        }
        ASSERT_NO_FATAL_FAILURE(OpenLineOnPty());
    }

};

// Node 1, index 0x1000 with its low byte first, subindex 0.
const std::vector<uint8_t> kReadDeviceType = Hex("01 00 10 00");
// Four bytes of error code, 0 for success, then the value 0x00020192, low byte first.
const std::vector<uint8_t> kDeviceTypeAnswer = Hex("00 00 00 00 92 01 02 00");
} // namespace

TEST_F(PraxSimulatorFaults, DropsTheAnswerOfTheChosenRequestOnly)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--fault:drop@2"}));
    uint32_t value = 0;
    EXPECT_EQ(m_line.ReadUInt(0x2005, 0, value), 0u);
    // The second request acts on the device, but its answer never comes.
    ASSERT_TRUE(m_line.Write(EncodeTestFrame(0x68, Hex("01 05 20 00 4D 00 00 00"))));
    EXPECT_EQ(ToHexText(m_line.ReadUntilQuiet(400, 400)), "");
    EXPECT_EQ(m_line.ReadUInt(0x2005, 0, value), 0u);
    // 77 is the 0x4D of the unanswered write: the fault took away the answer, not the effect.
    EXPECT_EQ(value, 77u);
}

TEST_F(PraxSimulatorFaults, SendsTheCrcComplemented)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--fault:crc@1"}));
    ASSERT_TRUE(m_line.Write(EncodeTestFrame(0x60, kReadDeviceType)));
    CTestFrame frame;
    ASSERT_TRUE(m_line.ReadFrame(frame, 3000));
    // The data arrives intact; only the CRC is wrong.
    EXPECT_EQ(frame.data, kDeviceTypeAnswer);
    EXPECT_FALSE(frame.crcGood);
    EXPECT_EQ(frame.crc, static_cast<uint16_t>(~ComputeTestCrc(0x00, kDeviceTypeAnswer)));
    std::vector<uint8_t> answer;
    // The fault was for request 1 alone, so the same request now gets a good answer.
    EXPECT_TRUE(m_line.Exchange(0x60, kReadDeviceType, answer));
}

TEST_F(PraxSimulatorFaults, AnswersLate)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--fault:late@1:400"}));
    const int64_t start = NowMilliseconds();
    ASSERT_TRUE(m_line.Write(EncodeTestFrame(0x60, kReadDeviceType)));
    // A second request waits behind the late answer.
    ASSERT_TRUE(m_line.Write(EncodeTestFrame(0x60, Hex("01 05 20 00"))));
    // Neither answer may come yet: the first is held for 400 ms, and the second must not overtake
    // it.
    EXPECT_EQ(ToHexText(m_line.ReadUntilQuiet(200, 200)), "");
    CTestFrame frame;
    ASSERT_TRUE(m_line.ReadFrame(frame, 3000));
    // The bound allows 10 ms less than the 400 ms asked for.
    EXPECT_GE(NowMilliseconds() - start, 390);
    EXPECT_EQ(frame.data, kDeviceTypeAnswer);
    ASSERT_TRUE(m_line.ReadFrame(frame, 3000));
    // F4 01 is 500, the value of 0x2005, so the answers kept the order of their requests.
    EXPECT_EQ(ToHexText(frame.data), "00 00 00 00 F4 01 00 00");
}

TEST_F(PraxSimulatorFaults, AnswersWithTheDeviceErrorCodeInTheRequestsLayout)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--fault:error@1:0x08000022", "--fault:error@2:0x06060000"}));
    std::vector<uint8_t> answer;
    ASSERT_TRUE(m_line.Exchange(0x60, kReadDeviceType, answer));
    // A read's answer keeps its eight bytes: the code 0x08000022, low byte first, then four zero
    // bytes in place of the value.
    EXPECT_EQ(ToHexText(answer), "22 00 00 08 00 00 00 00");
    // The refused write does not act.
    ASSERT_TRUE(m_line.Exchange(0x68, Hex("01 05 20 00 4D 00 00 00"), answer));
    // A write's answer is the code alone, four bytes.
    EXPECT_EQ(ToHexText(answer), "00 00 06 06");
    uint32_t value = 0;
    EXPECT_EQ(m_line.ReadUInt(0x2005, 0, value), 0u);
    // 500 is the value before the write; 77 here would mean that the refused write had acted.
    EXPECT_EQ(value, 500u);
}

TEST_F(PraxSimulatorFaults, CutsThePtyLineInTheMiddleOfTheAnswer)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--fault:cut@2"}));
    std::vector<uint8_t> answer;
    ASSERT_TRUE(m_line.Exchange(0x60, kReadDeviceType, answer));
    ASSERT_TRUE(m_line.Write(EncodeTestFrame(0x60, kReadDeviceType)));
    bool hungUp = false;
    const std::vector<uint8_t> received = m_line.ReadUntilQuiet(1000, 3000, &hungUp);
    const std::vector<uint8_t> whole = EncodeTestFrame(0x00, kDeviceTypeAnswer);
    ASSERT_FALSE(received.empty());
    ASSERT_LT(received.size(), whole.size());
    // The option names no byte count, so the test asks only for a true beginning of the answer,
    // neither empty nor whole.
    EXPECT_EQ(received, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(received.size())));
    EXPECT_TRUE(hungUp);
    int exitCode = -1;
    ASSERT_TRUE(m_process.WaitForExit(3000, exitCode));
    // The cut ends the simulator too, as an ordinary exit with code 0.
    EXPECT_EQ(exitCode, 0);
}

TEST_F(PraxSimulatorFaults, CutsTheSocketAfterTheBytesAsked)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--fault:cut@1:3"}, true));
    ASSERT_TRUE(m_line.Write(EncodeTestFrame(0x60, kReadDeviceType)));
    bool hungUp = false;
    // With a count of 3 the line ends after the start 90 02 and the answer's op code 00.
    EXPECT_EQ(ToHexText(m_line.ReadUntilQuiet(1000, 3000, &hungUp)), "90 02 00");
    EXPECT_TRUE(hungUp);
    int exitCode = -1;
    ASSERT_TRUE(m_process.WaitForExit(3000, exitCode));
    EXPECT_EQ(exitCode, 0);
    // The socket file must be gone once the process has exited.
    EXPECT_TRUE(m_process.ListSocketFolder().empty());
}

TEST_F(PraxSimulatorFaults, RaisesADeviceErrorBeforeTheAnswer)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--fault:device-error@2:0x3210"}));
    uint32_t value = 0;
    EXPECT_EQ(m_line.ReadUInt(0x1001, 0, value), 0u);
    // Request 1 still sees an error register of 0; the error is raised for request 2, whose own
    // answer already shows it.
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(m_line.ReadUInt(0x1001, 0, value), 0u);
    EXPECT_EQ(value, 0x05u);
    EXPECT_EQ(m_line.ReadUInt(0x6041, 0, value), 0u);
    // Bit 3 (0x08) is the fault bit of the CiA 402 statusword; after the reset below, 0x0270 no
    // longer has it.
    EXPECT_EQ(value, 0x0238u);
    EXPECT_EQ(m_line.ReadUInt(0x1003, 0, value), 0u);
    // Subindex 0 of the error history holds the number of entries, and subindex 1 the newest one.
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(m_line.ReadUInt(0x1003, 1, value), 0u);
    EXPECT_EQ(value, 0x3210u);
    // The way the Kora4 gateways clear a fault: controlword 0, then 0x80.
    EXPECT_EQ(m_line.WriteObject(0x6040, 0, 0x00), 0u);
    // CiA 402 resets a fault on the rising edge of bit 7, which is why the controlword is first
    // set to 0.
    EXPECT_EQ(m_line.WriteObject(0x6040, 0, 0x80), 0u);
    EXPECT_EQ(m_line.ReadUInt(0x6041, 0, value), 0u);
    EXPECT_EQ(value, 0x0270u);
}

TEST(SimFaultPlan, ReadsTheFaultOptions)
{
    CSimFaultPlan plan;
    CStdStr error;
    ASSERT_TRUE(plan.AddFromText("late@3:250", error)) << error;
    ASSERT_TRUE(plan.AddFromText("crc@3", error)) << error;
    ASSERT_TRUE(plan.AddFromText("cut@4", error)) << error;
    ASSERT_TRUE(plan.AddFromText("error@5:0x0F00FFBF", error)) << error;
    // Both faults of request 3 come back, in the order they were added.
    const std::vector<CSimFault> third = plan.GetFaults(3);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0].m_kind, ESimFaultKind::LateAnswer);
    EXPECT_EQ(*third[0].m_argument, 250u);
    EXPECT_EQ(third[1].m_kind, ESimFaultKind::CorruptCrc);
    // A cut without a count is accepted, and its argument stays empty rather than 0.
    EXPECT_FALSE(plan.GetFaults(4)[0].m_argument.has_value());
    EXPECT_EQ(*plan.GetFaults(5)[0].m_argument, 0x0F00FFBFu);
    EXPECT_TRUE(plan.GetFaults(6).empty());

    // A repeated fault: request 7, then every tenth after it.
    ASSERT_TRUE(plan.AddFromText("late@7/10:40", error)) << error;
    for (const uint32_t request : {7u, 17u, 1007u})
    {
        ASSERT_EQ(plan.GetFaults(request).size(), 1u) << request;
        EXPECT_EQ(*plan.GetFaults(request)[0].m_argument, 40u);
    }
    // The step counts from request 7, not from 0, so 10 is not hit, and nothing before 7 is.
    for (const uint32_t request : {6u, 8u, 10u, 16u, 26u})
    {
        EXPECT_TRUE(plan.GetFaults(request).empty()) << request;
    }

    // Refused are a missing or zero request number or step, an argument on drop, none on late or
    // device-error, a delay of 60001, and a code beyond 32 bits.
    for (const char* bad : {"drop", "drop@0", "drop@x", "drop@1:5", "late@1", "late@1:60001", "error@1:",
                            "error@1:-1", "error@1:0x100000000", "cut@1:x", "fire@1", "device-error@2",
                            "@1", "drop@ 1", "drop@5/0", "drop@5/", "drop@/3", "drop@0/3", "drop@5/x", "drop@5/3/2"})
    {
        EXPECT_FALSE(plan.AddFromText(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}
