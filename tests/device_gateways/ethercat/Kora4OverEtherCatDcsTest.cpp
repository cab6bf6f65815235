// The Kora4 device commands on "EtherCAT-CoE" against the simulator's slave, through a device
// command set manager: the mailbox counters of one station, segment lengths and n on the wire,
// segments cut to the write mailbox, aborts, the refusals and time-outs with their codes, a
// change of state that the slave refuses, the locks of an open segmented transfer, and object
// reads and upload segments that allocate nothing once the first has run.
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Kora4.h"
#include "tests/device_gateways/ethercat/FreshStationAddress.h"
#include "tests/device_gateways/ethercat/Kora4EtherCatSimulator.h"
#include "tests/support/AllocationCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>

namespace
{
constexpr uint32_t kReadObject = 0x70010;
constexpr uint32_t kInitiateSegmentedRead = 0x70011;
constexpr uint32_t kSegmentedRead = 0x70012;
constexpr uint32_t kWriteObject = 0x70013;
constexpr uint32_t kInitiateSegmentedWrite = 0x70014;
constexpr uint32_t kSegmentedWrite = 0x70015;
constexpr uint32_t kAbortTransfer = 0x70016;
constexpr uint32_t kReadRegister = 0x70050;
constexpr uint32_t kWriteRegister = 0x70051;

class Kora4OverEtherCatDcs : public CKora4EtherCatSimulator
{
protected:
    bool ReadObject(uint16_t index, uint8_t subIndex, uint32_t size, std::vector<uint8_t>* data = nullptr,
                    uint32_t* code = nullptr, uint32_t timeout = 1000)
    {
        CCommand_DCS_Kora4 command(kReadObject);
        SetInput(command, 0, index);
        SetInput(command, 1, subIndex);
        SetInput(command, 2, size);
        const bool ok = RunDcs(command, timeout);
        if (data != nullptr)
        {
            *data = ReturnBytesOf(command, 1);
        }
        if (code != nullptr)
        {
            *code = ErrorCodeOf(command);
        }
        return ok;
    }

    bool InitiateWrite(uint16_t index, uint32_t size)
    {
        CCommand_DCS_Kora4 command(kInitiateSegmentedWrite);
        SetInput(command, 0, index);
        SetInput(command, 1, uint8_t{0});
        SetInput(command, 2, size);
        return RunDcs(command);
    }

    // A SegmentedWrite; the bytes written, or -1 with the code.
    int64_t WriteSegment(uint8_t control, const std::vector<uint8_t>& data, uint32_t* code = nullptr,
                         uint8_t* controlOut = nullptr)
    {
        CCommand_DCS_Kora4 command(kSegmentedWrite);
        SetInput(command, 0, control);
        command.SetParameterData(1, data.data(), static_cast<uint32_t>(data.size()));
        const bool ok = RunDcs(command);
        if (code != nullptr)
        {
            *code = ErrorCodeOf(command);
        }
        if (controlOut != nullptr)
        {
            *controlOut = ReturnOf<uint8_t>(command, 1);
        }
        return ok ? static_cast<int64_t>(ReturnOf<uint32_t>(command, 2)) : -1;
    }

    uint32_t Abort(uint32_t abortCode)
    {
        CCommand_DCS_Kora4 command(kAbortTransfer);
        SetInput(command, 0, kDomainIndex);
        SetInput(command, 1, uint8_t{0});
        SetInput(command, 2, abortCode);
        RunDcs(command);
        return command.GetStatus() == CommandStatus::Successful ? 0 : ErrorCodeOf(command);
    }

    // The slave takes the station address; the gateway addresses it so from then on.
    void UseStation(uint16_t station)
    {
        SetGatewaySetting("PositionAddr", 0);
        CCommand_DCS_Kora4 write(kWriteRegister);
        SetInput(write, 0, uint16_t{0x0010});
        SetInput(write, 1, uint16_t{2});
        SetInput(write, 2, station);
        ASSERT_TRUE(RunDcs(write)) << std::hex << ErrorCodeOf(write);
        SetGatewaySetting("StationId", station);
    }

    std::vector<std::vector<std::string>> m_rows;
};
}

TEST_F(Kora4OverEtherCatDcs, MailboxCountersRunOneToSevenPerStation)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    const uint16_t station = FreshStationAddress();
    ASSERT_NO_FATAL_FAILURE(UseStation(station));
    for (int i = 0; i < 8; ++i)
    {
        std::vector<uint8_t> data;
        ASSERT_TRUE(ReadObject(0x1018, 1, 4, &data)) << i;
        EXPECT_EQ(data, VendorIdBytes());
    }
    if (!DecodeCapture({"ecat.cmd", "ecat.adp", "ecat.ado", "ecat_mailbox.counter"}, m_rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    char address[8];
    std::snprintf(address, sizeof(address), "0x%04x", station);
    std::vector<std::string> counters;
    size_t polls = 0;
    for (const auto& row : m_rows)
    {
        counters.push_back(row[0] == "0x05" && row[1] == address && row[2] == "0x1000" ? row[3] : "");
        polls += row[0] == "0x04" && row[1] == address && row[2] == "0x1080" ? 1 : 0;
    }
    counters.erase(std::remove(counters.begin(), counters.end(), ""), counters.end());
    // Only the requests take a counter; the polls carry their request's.
    EXPECT_EQ(counters, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "1"}));
    EXPECT_GE(polls, 8u);
}

TEST_F(Kora4OverEtherCatDcs, SegmentsAbortsAndLengthsOnTheWire)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    ASSERT_NO_FATAL_FAILURE(UseStation(0x3003));
    // With the default 16-byte write mailbox a segment holds 7 bytes.
    ASSERT_TRUE(InitiateWrite(kDomainIndex, 20));
    EXPECT_EQ(WriteSegment(0x02, TestPattern(20, 1)), 7);
    EXPECT_EQ(Abort(0), 0u);

    ASSERT_EQ(InitEsm(), 0u);
    ASSERT_EQ(ChangeState(2), 0u);
    const std::vector<uint8_t> object = TestPattern(23, 5);
    ASSERT_TRUE(InitiateWrite(kDomainIndex, 23));
    EXPECT_EQ(WriteSegment(0x00, {object.begin(), object.begin() + 3}), 3);
    uint8_t control = 0;
    EXPECT_EQ(WriteSegment(0x03, {object.begin() + 3, object.end()}, nullptr, &control), 20);
    EXPECT_EQ(control & 0x02, 0x02);
    // The whole object comes with the initiate's answer, which leaves no lock held.
    CCommand_DCS_Kora4 initiate(kInitiateSegmentedRead);
    SetInput(initiate, 0, kDomainIndex);
    SetInput(initiate, 1, uint8_t{0});
    ASSERT_TRUE(RunDcs(initiate));
    EXPECT_EQ(ReturnOf<uint32_t>(initiate, 1), 23u);
    EXPECT_EQ(ReturnOf<uint32_t>(initiate, 2), 23u);
    EXPECT_EQ(ReturnBytesOf(initiate, 3), object);
    // More than a segment holds: the capacity (128 - 9) goes, without the last-segment bit.
    ASSERT_TRUE(InitiateWrite(kDomainIndex, 300));
    EXPECT_EQ(WriteSegment(0x02, TestPattern(300, 9), nullptr, &control), 119);
    EXPECT_EQ(control & 0x02, 0);
    EXPECT_EQ(Abort(0x08000000), 0x08000000u);
    EXPECT_EQ(Abort(0), 0u);

    if (!DecodeCapture({"ecat.cmd", "ecat.ado", "ecat_mailbox.length", "ecat_mailbox.coe.sdoreq",
                        "ecat_mailbox.coe.sdoccsds.size", "ecat_mailbox.coe.sdoccsds.lastseg",
                        "ecat_mailbox.coe.abortcode"},
                       m_rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    std::vector<std::string> segments;
    std::vector<std::string> aborts;
    for (const auto& row : m_rows)
    {
        if (row[0] != "0x05" || row[1] != "0x1000")
        {
            continue;
        }
        if (row[3] == "0")
        {
            segments.push_back(row[2] + " n" + row[4] + " c" + row[5]);
        }
        if (row[3] == "4")
        {
            aborts.push_back(row[6]);
        }
    }
    EXPECT_EQ(segments, (std::vector<std::string>{"10 n0 c0", "10 n4 c0", "23 n0 c1", "122 n0 c0"}));
    EXPECT_EQ(aborts, (std::vector<std::string>{"0x00000000", "0x08000000", "0x00000000"}));
}

// The slave answers the initiate of an object of up to 4 bytes in the expedited form: that answer is
// the whole object, of the size the answer announces.
TEST_F(Kora4OverEtherCatDcs, AnInitiatedReadOfASmallObjectEndsWithItsExpeditedAnswer)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    ASSERT_NO_FATAL_FAILURE(UseStation(FreshStationAddress()));
    struct SCase
    {
        uint8_t subIndex;
        std::vector<uint8_t> bytes;
    };
    const SCase cases[] = {
        {0, {4}},
        {1, VendorIdBytes()},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(static_cast<int>(entry.subIndex));
        CCommand_DCS_Kora4 initiate(kInitiateSegmentedRead);
        SetInput(initiate, 0, uint16_t{0x1018});
        SetInput(initiate, 1, entry.subIndex);
        ASSERT_TRUE(RunDcs(initiate)) << std::hex << ErrorCodeOf(initiate);
        EXPECT_EQ(ReturnOf<uint32_t>(initiate, 1), entry.bytes.size());
        EXPECT_EQ(ReturnOf<uint32_t>(initiate, 2), entry.bytes.size());
        EXPECT_EQ(ReturnBytesOf(initiate, 3), entry.bytes);
    }
}

TEST_F(Kora4OverEtherCatDcs, FailuresCarryTheirCodes)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    // Neither a station nor a position address.
    CCommand_DCS_Kora4 read(kReadRegister);
    SetInput(read, 0, uint16_t{0x0130});
    SetInput(read, 1, uint16_t{2});
    EXPECT_FALSE(RunDcs(read));
    EXPECT_EQ(ErrorCodeOf(read), ErrorCode::kBadParameter);
    // Change ESM State before Init ESM is not carried out.
    EXPECT_EQ(ChangeState(2), ErrorCode::kFunctionNotSupported);

    // A 4-byte object read as 2 bytes gives its first two bytes; one of 2 bytes read as 4 gives
    // its 2 bytes, the rest of the caller's bytes zero.
    uint32_t code = 0;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadObject(0x1018, 1, 2, &bytes, &code, 200)) << std::hex << code;
    EXPECT_EQ(bytes, VendorIdBytes(2));
    CCommand_DCS_Kora4 write(kWriteObject);
    SetInput(write, 0, uint16_t{0x6040});
    SetInput(write, 1, uint8_t{0});
    const std::vector<uint8_t> controlword = {0x06, 0x00};
    write.SetParameterData(2, controlword.data(), 2);
    SetInput(write, 3, uint32_t{2});
    ASSERT_TRUE(RunDcs(write)) << std::hex << ErrorCodeOf(write);
    EXPECT_TRUE(ReadObject(0x6040, 0, 4, &bytes, &code, 200)) << std::hex << code;
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x06, 0x00}));
    // A write of no bytes is refused and leaves the object as it was.
    ASSERT_TRUE(InitiateWrite(kDomainIndex, 4));
    EXPECT_EQ(WriteSegment(0x02, {1, 2, 3, 4}, &code), 4) << std::hex << code;
    CCommand_DCS_Kora4 empty(kWriteObject);
    SetInput(empty, 0, kDomainIndex);
    SetInput(empty, 1, uint8_t{0});
    SetInput(empty, 3, uint32_t{0});
    EXPECT_FALSE(RunDcs(empty));
    EXPECT_EQ(ErrorCodeOf(empty), ErrorCode::kBadParameter);
    std::vector<uint8_t> data;
    ASSERT_TRUE(ReadObject(kDomainIndex, 0, 4, &data));
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4}));

    ASSERT_NO_FATAL_FAILURE(UseStation(0x4004));
    // A zero identity value, and a mailbox that no datagram carries.
    EXPECT_EQ(InitEsm(0), ErrorCode::kBadParameter);
    EXPECT_EQ(InitEsm(kVendorId, kProductCode, kRevision, 0x0001002607D01000), ErrorCode::kBadParameter);
    EXPECT_EQ(EsmState(), 0);
    // A write mailbox of 8 bytes holds no SDO: object access is refused without a datagram.
    ASSERT_EQ(InitEsm(kVendorId, kProductCode, kRevision, 0x0001002600081000), 0u);
    EXPECT_FALSE(ReadObject(0x1018, 1, 4, nullptr, &code));
    EXPECT_EQ(code, ErrorCode::kBadParameter);
    EXPECT_EQ(EsmState(), 1);
    // The identity check passes on a superset of the vendor id's first byte (0xB5 holds 0xB1);
    // a revision that never matches does not stop the change.
    ASSERT_EQ(InitEsm(kVendorId & ~0x04u, kProductCode, 0x01700001), 0u);
    ASSERT_EQ(ChangeState(2), 0u);
    EXPECT_EQ(EsmState(), 2);
    EXPECT_EQ(ChangeState(5), ErrorCode::kBadParameter);
    // BOOT with the standard mailboxes as boot mailboxes: the slave refuses (AL status code
    // 0x0015) and shows INIT with its error bit; the change fails and object access keeps the
    // standard mailboxes.
    EXPECT_EQ(ChangeState(3), ErrorCode::kBadDeviceState);
    EXPECT_EQ(EsmState(), 0x11);
    ASSERT_TRUE(ReadObject(0x1018, 1, 4, &data));
    EXPECT_EQ(data, VendorIdBytes());
    EXPECT_EQ(ChangeState(2), 0u);
    EXPECT_EQ(EsmState(), 2);

    if (!DecodeCapture({"ecat.cmd", "ecat.ado"}, m_rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    // The identity reads of the two IP transitions: 1 (vendor id), 1 (product code), 3 (revision).
    const auto reads = std::count_if(m_rows.begin(), m_rows.end(), [](const std::vector<std::string>& row) {
        return row[0] == "0x01" && row[1] == "0x0508";
    });
    EXPECT_EQ(reads, 10);
}

TEST_F(Kora4OverEtherCatDcs, AnObjectReadOrAnUploadSegmentAfterTheFirstAllocatesNothing)
{
    {
        // The watch sees an allocation of its thread, so that a count of 0 below means something.
        const AllocationCount::CWatch watch;
        const auto held = std::make_unique<std::vector<uint8_t>>(16);
        EXPECT_GT(watch.Count(), 0u);
        EXPECT_EQ(held->size(), 16u);
    }
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    const std::vector<uint8_t> object = TestPattern(35, 3);
    ASSERT_TRUE(InitiateWrite(kDomainIndex, 35));
    for (size_t at = 0; at < object.size(); at += 7)
    {
        const auto control = static_cast<uint8_t>((at / 7) % 2 | (at + 7 == object.size() ? 0x02 : 0));
        ASSERT_EQ(WriteSegment(control, {object.begin() + static_cast<std::ptrdiff_t>(at),
                                         object.begin() + static_cast<std::ptrdiff_t>(at + 7)}),
                  7);
    }
    // Without a time-out of its own a command runs with the stack's, which the gateway asks for.
    const auto run = [this](CCommandRoot& command, bool watched) {
        command.SetTimeout(CCommandRoot::kNoTimeout);
        const AllocationCount::CWatch watch;
        const bool ok = GetManager()->ExecuteCommand(&command, GetHandle(), 0) &&
                        command.GetStatus() == CommandStatus::Successful;
        EXPECT_TRUE(!watched || watch.Count() == 0u) << watch.Count() << " allocations in " << command.GetName();
        return ok;
    };
    CCommand_DCS_Kora4 read(kReadObject);
    SetInput(read, 0, uint16_t{0x1018});
    SetInput(read, 1, uint8_t{1});
    SetInput(read, 2, uint32_t{4});
    for (const bool watched : {false, true, true})
    {
        ASSERT_TRUE(run(read, watched)) << std::hex << ErrorCodeOf(read);
        EXPECT_EQ(ReturnBytesOf(read, 1), VendorIdBytes());
    }
    CCommand_DCS_Kora4 initiate(kInitiateSegmentedRead);
    SetInput(initiate, 0, kDomainIndex);
    SetInput(initiate, 1, uint8_t{0});
    ASSERT_TRUE(run(initiate, false));
    ASSERT_EQ(ReturnOf<uint32_t>(initiate, 1), 35u);
    std::vector<uint8_t> data = ReturnBytesOf(initiate, 3);
    CCommand_DCS_Kora4 segment(kSegmentedRead);
    // The first segment makes the buffers; the later ones, the last with its release of the
    // locks among them, reuse them.
    for (uint8_t toggle = 0; data.size() < object.size(); toggle ^= 1)
    {
        SetInput(segment, 0, toggle);
        SetInput(segment, 1, static_cast<uint32_t>(object.size() - data.size()));
        ASSERT_TRUE(run(segment, !data.empty())) << std::hex << ErrorCodeOf(segment);
        const std::vector<uint8_t> part = ReturnBytesOf(segment, 3);
        ASSERT_FALSE(part.empty());
        data.insert(data.end(), part.begin(), part.end());
    }
    EXPECT_EQ(data, object);
    EXPECT_EQ(ReturnOf<uint8_t>(segment, 1) & 0x02, 0x02);
}

TEST_F(Kora4OverEtherCatDcs, AQuelOpensWithTheSameGateway)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice("QUEL"));
    std::vector<uint8_t> data;
    ASSERT_TRUE(ReadObject(0x1018, 1, 4, &data));
    EXPECT_EQ(data, VendorIdBytes());
    ASSERT_TRUE(InitiateWrite(kDomainIndex, 9));
    EXPECT_EQ(WriteSegment(0x00, TestPattern(7, 4)), 7);
    EXPECT_EQ(WriteSegment(0x03, TestPattern(2, 5)), 2);
}

class Kora4OverEtherCatDcsConcurrency : public Kora4OverEtherCatDcs
{
};

TEST_F(Kora4OverEtherCatDcsConcurrency, AnOpenTransferKeepsTheLocksFromAnotherOwner)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    // A segment without an initiate of its owner is not carried out.
    uint32_t code = 0;
    EXPECT_EQ(WriteSegment(0x03, {1}, &code), -1);
    EXPECT_EQ(code, ErrorCode::kFunctionNotSupported);

    ASSERT_TRUE(InitiateWrite(kDomainIndex, 14));
    // Get ESM State without a state machine keeps the transfer's hold.
    EXPECT_EQ(EsmState(), 0);
    auto other = std::async(std::launch::async, [this] { return ReadObject(0x1018, 1, 4); });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(WriteSegment(0x00, TestPattern(7, 1)), 7);
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(WriteSegment(0x03, TestPattern(7, 2)), 7);
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(other.get());

    // A failed segment frees the locks as well.
    ASSERT_TRUE(InitiateWrite(kDomainIndex, 14));
    auto afterAbort = std::async(std::launch::async, [this] { return ReadObject(0x1018, 1, 4); });
    EXPECT_EQ(afterAbort.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(Abort(0x08000000), 0x08000000u);
    ASSERT_EQ(afterAbort.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(afterAbort.get());
}

// Frames 2 to 7 find no way back, whichever telegram of the reads they carry: a request that the
// slave took, a poll that emptied the read mailbox.
class Kora4OverEtherCatLostFrames : public Kora4OverEtherCatDcs
{
protected:
    std::vector<std::string> ExtraArguments() const override
    {
        std::vector<std::string> faults;
        for (int frame = 2; frame <= 7; ++frame)
        {
            faults.push_back("--fault:drop@" + std::to_string(frame));
        }
        return faults;
    }
    // The library's own answer time-out: each lost frame costs it.
    uint32_t AnswerTimeout() const override { return 100; }
};

TEST_F(Kora4OverEtherCatLostFrames, AfterALostPollTheNextReadWorksWithoutAReopen)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    int failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 12; ++i)
    {
        std::vector<uint8_t> data;
        uint32_t code = 0;
        if (!ReadObject(0x1018, 1, 4, &data, &code, 100))
        {
            ++failed;
            EXPECT_EQ(i, failed - 1) << "a read failed after one that worked, code " << std::hex << code;
            continue;
        }
        EXPECT_EQ(data, VendorIdBytes()) << i;
    }
    EXPECT_GE(failed, 1);
    EXPECT_LE(failed, 6);
    // The failed reads end with their time-outs, the others at once: no read waits on an answer
    // left behind.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}
