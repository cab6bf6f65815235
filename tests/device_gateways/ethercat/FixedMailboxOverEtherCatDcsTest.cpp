// The Kora3 and Soriv devices on "EtherCAT-CoE" against the simulator's slave, through a device
// command set manager: whole objects through initiates and segments of the 1 KiB mailboxes, the
// time-out of an answer of another size, the mailbox counters, the mailboxes that "Change ESM
// State" adopts, the changes of state that have no path or no target, and Soriv's files.
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Kora3.h"
#include "device/Command_DCS_Soriv.h"
#include "tests/device_gateways/ethercat/Kora4EtherCatSimulator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kLargeDomain = 0x2202;
// Write mailbox 0x1000 and read mailbox 0x1080 of 0x80 bytes, in mailbox mode.
constexpr uint64_t kSmallMailboxOut = 0x0001002600801000;
constexpr uint64_t kSmallMailboxIn = 0x0001002200801080;

class FixedMailboxOverEtherCat : public CKora4EtherCatSimulator
{
protected:
    virtual const char* DeviceName() const = 0;
    virtual const char* ModelFile() const = 0;
    virtual uint32_t CommandBase() const = 0;

    std::string ModelText(const std::string& lines) const override
    {
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + ModelFile());
        std::stringstream text;
        text << file.rdbuf();
        return text.str() + "\nObject 0x2202 0 Domain rw hex: size=4000\n" + lines;
    }

    void Open() { OpenDevice(DeviceName()); }

    std::unique_ptr<CCommandRoot> Command(uint32_t offset) const
    {
        if (CommandBase() == 0x50000)
        {
            return std::make_unique<CCommand_DCS_Kora3>(CommandBase() + offset);
        }
        return std::make_unique<CCommand_DCS_Soriv>(CommandBase() + offset);
    }

    static uint32_t Outcome(CCommandRoot& command) { return command.GetStatus() == CommandStatus::Successful ? 0 : ErrorCodeOf(command); }

    static void SetBytes(CCommandRoot& command, int index, const Bytes& bytes)
    {
        ASSERT_TRUE(command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }

    // ReadObject; the code (0 on success).
    uint32_t ReadObject(uint16_t index, uint8_t subIndex, uint32_t size, Bytes* data = nullptr, uint32_t timeout = 1000)
    {
        auto command = Command(0x10);
        SetInput(*command, 0, index);
        SetInput(*command, 1, subIndex);
        SetInput(*command, 2, size);
        RunDcs(*command, timeout);
        if (data != nullptr)
        {
            *data = ReturnBytesOf(*command, 1);
        }
        return Outcome(*command);
    }

    uint32_t WriteObject(uint16_t index, uint8_t subIndex, const Bytes& data)
    {
        auto command = Command(0x11);
        SetInput(*command, 0, index);
        SetInput(*command, 1, subIndex);
        SetBytes(*command, 2, data);
        SetInput(*command, 3, static_cast<uint32_t>(data.size()));
        RunDcs(*command);
        return Outcome(*command);
    }

    // InitiateSegmentedWrite of an object; the bytes written, or -1.
    int64_t InitiateWrite(uint16_t index, const Bytes& object)
    {
        auto command = Command(0x13);
        SetInput(*command, 0, index);
        SetInput(*command, 1, uint8_t{0});
        SetInput(*command, 2, static_cast<uint32_t>(object.size()));
        SetBytes(*command, 4, object);
        return RunDcs(*command) ? static_cast<int64_t>(ReturnOf<uint32_t>(*command, 2)) : -1;
    }

    // SegmentWrite; the bytes written, or -1.
    int64_t WriteSegment(uint32_t toggle, uint32_t more, const Bytes& data)
    {
        auto command = Command(0x15);
        SetInput(*command, 0, toggle);
        SetInput(*command, 1, more);
        SetInput(*command, 2, static_cast<uint32_t>(data.size()));
        SetBytes(*command, 3, data);
        return RunDcs(*command) ? static_cast<int64_t>(ReturnOf<uint32_t>(*command, 1)) : -1;
    }

    // InitiateSegmentedRead; the complete size, or -1.
    int64_t InitiateRead(uint16_t index, uint32_t size, Bytes& data)
    {
        auto command = Command(0x12);
        SetInput(*command, 0, index);
        SetInput(*command, 1, uint8_t{0});
        SetInput(*command, 2, size);
        const bool ok = RunDcs(*command);
        data = ReturnBytesOf(*command, 3);
        EXPECT_EQ(ReturnOf<uint32_t>(*command, 2), data.size());
        return ok ? static_cast<int64_t>(ReturnOf<uint32_t>(*command, 1)) : -1;
    }

    // SegmentRead; the code, the bytes and whether more follow.
    uint32_t ReadSegment(uint32_t toggle, uint32_t size, Bytes& data, bool& more, uint32_t timeout = 1000)
    {
        auto command = Command(0x14);
        SetInput(*command, 0, toggle);
        SetInput(*command, 1, size);
        RunDcs(*command, timeout);
        data = ReturnBytesOf(*command, 3);
        EXPECT_EQ(ReturnOf<uint32_t>(*command, 2), data.size());
        more = ReturnOf<uint32_t>(*command, 1) != 0;
        return Outcome(*command);
    }

    uint32_t Abort(uint32_t abortCode)
    {
        auto command = Command(0x16);
        SetInput(*command, 0, kLargeDomain);
        SetInput(*command, 1, uint8_t{0});
        SetInput(*command, 2, abortCode);
        RunDcs(*command);
        return Outcome(*command);
    }

    uint32_t InitEsm(uint64_t mailboxOut = kSmallMailboxOut, uint64_t mailboxIn = kSmallMailboxIn)
    {
        auto command = Command(0x30);
        SetInput(*command, 0, kVendorId);
        SetInput(*command, 1, uint32_t{CommandBase() == 0x50000 ? 0x02000001u : 0x06000001u});
        SetInput(*command, 2, uint32_t{0x01000000});
        SetInput(*command, 3, mailboxOut);
        SetInput(*command, 4, mailboxIn);
        SetBytes(*command, 7, Bytes(16, 0));
        SetBytes(*command, 8, Bytes(16, 0));
        RunDcs(*command);
        return Outcome(*command);
    }

    uint32_t ChangeState(uint16_t state)
    {
        auto command = Command(0x31);
        SetInput(*command, 0, state);
        RunDcs(*command);
        return Outcome(*command);
    }

    // An object written through an initiate and segments of up to 2000 bytes each, then read back
    // through an initiate and segments, each asking for all the bytes still expected.
    void WriteAndReadBack(const Bytes& object)
    {
        int64_t written = InitiateWrite(kLargeDomain, object);
        ASSERT_GT(written, 0);
        size_t position = static_cast<size_t>(written);
        for (uint32_t toggle = 0; position < object.size(); toggle ^= 1)
        {
            const size_t part = std::min<size_t>(2000, object.size() - position);
            const bool more = position + part < object.size();
            written = WriteSegment(toggle, more ? 1 : 0,
                                   Bytes(object.begin() + static_cast<std::ptrdiff_t>(position),
                                         object.begin() + static_cast<std::ptrdiff_t>(position + part)));
            ASSERT_GT(written, 0) << position;
            position += static_cast<size_t>(written);
        }
        Bytes read;
        ASSERT_EQ(InitiateRead(kLargeDomain, static_cast<uint32_t>(object.size()), read),
                  static_cast<int64_t>(object.size()));
        bool more = read.size() < object.size();
        for (uint32_t toggle = 0; more; toggle ^= 1)
        {
            Bytes segment;
            ASSERT_EQ(ReadSegment(toggle, static_cast<uint32_t>(object.size() - read.size()), segment, more), 0u)
                << read.size();
            read.insert(read.end(), segment.begin(), segment.end());
        }
        EXPECT_EQ(read, object);
    }

    std::vector<std::vector<std::string>> m_rows;
};

class Kora3OverEtherCatDcs : public FixedMailboxOverEtherCat
{
protected:
    const char* DeviceName() const override { return "KORA3"; }
    const char* ModelFile() const override { return "kora3.sim"; }
    uint32_t CommandBase() const override { return 0x50000; }
};

class SorivOverEtherCatDcs : public FixedMailboxOverEtherCat
{
protected:
    const char* DeviceName() const override { return "SORIV"; }
    const char* ModelFile() const override { return "soriv.sim"; }
    uint32_t CommandBase() const override { return 0x60000; }
    std::string ExtraModelLines() const override { return "File firmware.bin 2024\n"; }

    // ReadFile (0x40) or WriteFile (0x41); the code, and the data read.
    uint32_t File(uint32_t offset, const std::string& name, const Bytes& data, Bytes* read = nullptr)
    {
        auto command = Command(offset);
        SetInput(*command, 0, uint32_t{0x12345678});
        command->SetParameterData(1, name.c_str(), static_cast<uint32_t>(name.size() + 1));
        if (!data.empty())
        {
            SetBytes(*command, 2, data);
        }
        RunDcs(*command);
        if (read != nullptr)
        {
            *read = ReturnBytesOf(*command, 1);
        }
        return Outcome(*command);
    }
};
}

TEST_F(Kora3OverEtherCatDcs, ObjectsGoWholeThroughTheDefaultMailboxes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Expedited: two bytes are answered with 0x4B, three with 0x47.
    ASSERT_EQ(WriteObject(0x2200, 2, {0x34, 0x12}), 0u);
    Bytes data;
    ASSERT_EQ(ReadObject(0x2200, 2, 2, &data), 0u);
    EXPECT_EQ(data, (Bytes{0x34, 0x12}));
    ASSERT_EQ(WriteObject(0x2201, 0, {7, 8, 9}), 0u);
    ASSERT_EQ(ReadObject(0x2201, 0, 3, &data), 0u);
    EXPECT_EQ(data, (Bytes{7, 8, 9}));
    // A 4-byte object read as 2 bytes gives its first two bytes.
    Bytes whole;
    ASSERT_EQ(ReadObject(0x1018, 1, 4, &whole), 0u);
    ASSERT_EQ(ReadObject(0x1018, 1, 2, &data, 200), 0u);
    EXPECT_EQ(data, Bytes(whole.begin(), whole.begin() + 2));

    // 3023 bytes: 1008 with the initiate, a segment of 2000 cut to 1015, the last 1000.
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack(TestPattern(3023, 3)));
    // 1011 bytes: the last upload segment holds 3 bytes and releases the locks.
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack(TestPattern(1011, 4)));
    Bytes segment;
    bool more = false;
    EXPECT_EQ(ReadSegment(0, 3, segment, more), ErrorCode::kFunctionNotSupported);
    // An initiate that asks for no bytes still returns those its answer carries.
    Bytes first;
    EXPECT_EQ(InitiateRead(kLargeDomain, 0, first), 1011);
    const Bytes object = TestPattern(1011, 4);
    EXPECT_EQ(first, Bytes(object.begin(), object.begin() + 1008));
    EXPECT_EQ(Abort(0), 0u);

    if (!DecodeCapture({"ecat.cmd", "ecat.ado", "ecat.subframe.length", "ecat_mailbox.length", "ecat_mailbox.coe.sdoreq",
                        "ecat_mailbox.coe.sdoccsds.size", "ecat_mailbox.coe.sdoccsds.lastseg"},
                       m_rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    std::vector<std::string> segments;
    for (const auto& row : m_rows)
    {
        EXPECT_TRUE(row[0] != "0x05" || (row[1] == "0x1000" && row[2] == "1024")) << row[1] << " " << row[2];
        // Mailbox reads, and the reads of the read mailbox's status before each request.
        EXPECT_TRUE(row[0] != "0x04" || (row[1] == "0x1400" && row[2] == "1024") ||
                    (row[1] == "0x080d" && row[2] == "1"))
            << row[1] << " " << row[2];
        if (row[0] == "0x05" && row[4] == "0")
        {
            segments.push_back(row[3] + " n" + row[5] + " c" + row[6]);
        }
    }
    EXPECT_EQ(segments, (std::vector<std::string>{"1018 n0 c0", "1003 n0 c1", "10 n4 c1"}));
}

TEST_F(Kora3OverEtherCatDcs, MailboxHeadersCountOneToSevenAndWrap)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_EQ(ReadObject(0x1018, 1, 4), 0u) << i;
    }
    if (!DecodeCapture({"ecat.cmd", "ecat.adp", "ecat_mailbox.counter", "ecat.ado"}, m_rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    // Station 0 (no station address is set). Only requests take a counter, so the requests go
    // up by one, 1 to 7 and round again, however many polls each needs. The test may follow
    // others of the process: the first counter is any.
    std::vector<int> counters;
    size_t polls = 0;
    for (const auto& row : m_rows)
    {
        if (row[0] == "0x05" && row[1] == "0x0000" && !row[2].empty())
        {
            counters.push_back(std::stoi(row[2]));
        }
        polls += row[0] == "0x04" && row[1] == "0x0000" && row[3] == "0x1400" ? 1 : 0;
    }
    ASSERT_EQ(counters.size(), 8u);
    EXPECT_GE(polls, 8u);
    for (size_t i = 1; i < counters.size(); ++i)
    {
        EXPECT_EQ(counters[i], counters[i - 1] % 7 + 1) << i;
    }
}

TEST_F(Kora3OverEtherCatDcs, ChangesOfStateFollowTheirPathsAndOtherTargetsFail)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(ChangeState(2), ErrorCode::kFunctionNotSupported);
    ASSERT_EQ(InitEsm(), 0u);
    // The present state: only the AL status read.
    EXPECT_EQ(ChangeState(1), 0u);
    EXPECT_EQ(ChangeState(5), ErrorCode::kBadParameter);
    EXPECT_EQ(ChangeState(2), 0u);
    EXPECT_EQ(ChangeState(4), 0u);
    // From SAFEOP to INIT and back.
    EXPECT_EQ(ChangeState(1), 0u);
    EXPECT_EQ(ChangeState(4), 0u);
    // The adopted 0x80-byte mailboxes: a segment holds 119 bytes.
    const Bytes object = TestPattern(400, 6);
    ASSERT_EQ(InitiateWrite(kLargeDomain, object), 112);
    EXPECT_EQ(WriteSegment(0, 0, Bytes(object.begin() + 112, object.end())), 119);
    EXPECT_EQ(Abort(0), 0u);

    if (!DecodeCapture({"ecat.cmd", "ecat.ado"}, m_rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    // The first change read AL status and sent nothing else; the second reads it again before its
    // first write.
    ASSERT_GE(m_rows.size(), 3u);
    EXPECT_EQ(m_rows[0], (std::vector<std::string>{"0x01", "0x0130"}));
    EXPECT_EQ(m_rows[1], (std::vector<std::string>{"0x01", "0x0130"}));
    EXPECT_EQ(m_rows[2][0], "0x02");
}

TEST_F(Kora3OverEtherCatDcs, RegistersAreReachedByThePositionOrStationAddressSet)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto readRegister = [this](uint16_t escRegister, uint16_t length, Bytes* data = nullptr,
                                     uint32_t timeout = 1000) {
        auto command = Command(0x20);
        SetInput(*command, 0, escRegister);
        SetInput(*command, 1, length);
        const bool ok = RunDcs(*command, timeout);
        if (data != nullptr)
        {
            *data = ReturnBytesOf(*command, 2);
        }
        return ok ? 0u : ErrorCodeOf(*command);
    };
    // The device's position address 0 reaches the slave: AL status shows INIT, and a write of
    // the EEPROM address is read back.
    ASSERT_NO_FATAL_FAILURE(SetGatewaySetting("PositionAddr", 0));
    Bytes data;
    ASSERT_EQ(readRegister(0x0130, 2, &data), 0u);
    EXPECT_EQ(data, (Bytes{0x01, 0x00}));
    auto write = Command(0x21);
    SetInput(*write, 0, uint16_t{0x0504});
    SetInput(*write, 1, uint16_t{4});
    SetBytes(*write, 2, Bytes{0x0A, 0, 0, 0});
    ASSERT_TRUE(RunDcs(*write)) << std::hex << ErrorCodeOf(*write);
    ASSERT_EQ(readRegister(0x0504, 4, &data), 0u);
    EXPECT_EQ(data, (Bytes{0x0A, 0, 0, 0}));
    // A station address comes before the position address: no slave has station 0x4004.
    ASSERT_NO_FATAL_FAILURE(SetGatewaySetting("StationId", 0x4004));
    EXPECT_NE(readRegister(0x0130, 2, nullptr, 100), 0u);
}

TEST_F(SorivOverEtherCatDcs, MailboxesStayUntilChangeEsmStateAdoptsThem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(ChangeState(2), ErrorCode::kFunctionNotSupported);
    // Position address 0 reaches the slave's registers: INIT.
    ASSERT_NO_FATAL_FAILURE(SetGatewaySetting("PositionAddr", 0));
    auto alStatus = Command(0x20);
    SetInput(*alStatus, 0, uint16_t{0x0130});
    SetInput(*alStatus, 1, uint16_t{2});
    ASSERT_TRUE(RunDcs(*alStatus)) << std::hex << ErrorCodeOf(*alStatus);
    EXPECT_EQ(ReturnBytesOf(*alStatus, 2), (Bytes{0x01, 0x00}));
    // The SII holds the Soriv identity: the product code at word 0x0A.
    const struct
    {
        uint16_t escRegister;
        Bytes data;
    } writes[] = {{0x0504, {0x0A, 0, 0, 0}}, {0x0502, {0x00, 0x01}}};
    for (const auto& item : writes)
    {
        auto write = Command(0x21);
        SetInput(*write, 0, item.escRegister);
        SetInput(*write, 1, static_cast<uint16_t>(item.data.size()));
        SetBytes(*write, 2, item.data);
        ASSERT_TRUE(RunDcs(*write)) << std::hex << ErrorCodeOf(*write);
    }
    auto eeprom = Command(0x20);
    SetInput(*eeprom, 0, uint16_t{0x0508});
    SetInput(*eeprom, 1, uint16_t{4});
    ASSERT_TRUE(RunDcs(*eeprom));
    EXPECT_EQ(ReturnBytesOf(*eeprom, 2), (Bytes{0x01, 0x00, 0x00, 0x06}));

    // Mailboxes that cannot carry an SDO initiate are refused.
    EXPECT_EQ(InitEsm(0x0001002600081000), ErrorCode::kBadParameter);
    ASSERT_EQ(InitEsm(), 0u);
    const Bytes object = TestPattern(3000, 8);
    EXPECT_EQ(InitiateWrite(kLargeDomain, object), 1008);
    EXPECT_EQ(Abort(0), 0u);
    ASSERT_EQ(ChangeState(2), 0u);
    ASSERT_EQ(InitiateWrite(kLargeDomain, object), 112);
    EXPECT_EQ(WriteSegment(0, 1, Bytes(object.begin() + 112, object.end())), 119);
    EXPECT_EQ(Abort(0x08000000), 0x08000000u);
    Bytes data;
    ASSERT_EQ(ReadObject(0x1018, 1, 4, &data), 0u);
    EXPECT_EQ(data, VendorIdBytes());

    if (!DecodeCapture({"ecat.cmd", "ecat.ado", "ecat.subframe.length"}, m_rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    // Before the change 0x1000 and 0x1400 of 0x400 bytes, after it 0x1000 and 0x1080 of 0x80.
    std::vector<std::string> lengths;
    for (const auto& row : m_rows)
    {
        const bool mailbox = row[0] == "0x05" || row[0] == "0x04";
        if (!mailbox || (row[1] != "0x1000" && row[1] != "0x1400" && row[1] != "0x1080"))
        {
            continue;
        }
        const std::string expected = row[0] == "0x05" ? "0x1000" : row[2] == "1024" ? "0x1400" : "0x1080";
        EXPECT_EQ(row[1], expected) << row[2];
        if (lengths.empty() || lengths.back() != row[2])
        {
            lengths.push_back(row[2]);
        }
    }
    EXPECT_EQ(lengths, (std::vector<std::string>{"1024", "128"}));
}

TEST_F(SorivOverEtherCatDcs, ObjectsGoWholeThroughTheDefaultMailboxes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack(TestPattern(2500, 9)));
    // A 4-byte object read as 2 bytes gives its first two bytes.
    Bytes whole;
    Bytes data;
    ASSERT_EQ(ReadObject(0x1018, 1, 4, &whole), 0u);
    ASSERT_EQ(ReadObject(0x1018, 1, 2, &data, 200), 0u);
    EXPECT_EQ(data, Bytes(whole.begin(), whole.begin() + 2));
}

TEST_F(SorivOverEtherCatDcs, FilesTravelInPacketsOfTheDefaultMailboxes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const Bytes upload = TestPattern(2500, 3);
    ASSERT_EQ(File(0x41, "upload.bin", upload), 0u);
    Bytes read;
    ASSERT_EQ(File(0x40, "upload.bin", {}, &read), 0u);
    EXPECT_EQ(read, upload);
    ASSERT_EQ(File(0x40, "firmware.bin", {}, &read), 0u);
    EXPECT_EQ(read, TestPattern(2024, 0));

    if (!DecodeCapture({"ecat.cmd", "ecat.ado", "ecat_mailbox.type", "ecat_mailbox.foe_opmode",
                        "ecat_mailbox.foe_packetno", "ecat_mailbox.length"},
                       m_rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    // What the gateway wrote: the write request, DATA 1 to 3 of 1012, 1012 and 476 bytes; then
    // for each read a read request and the ACKs of DATA 1 to 3 (the 2024-byte file ends with an
    // empty DATA 3).
    std::vector<std::string> written;
    for (const auto& row : m_rows)
    {
        if (row[0] == "0x05" && row[1] == "0x1000" && (row[2] == "4" || row[2] == "0x04"))
        {
            written.push_back(row[3] + " " + row[4] + " " + row[5]);
        }
    }
    const std::vector<std::string> expected = {"0x02  16", "0x03 1 1018", "0x03 2 1018", "0x03 3 482",
                                               "0x01  16", "0x04 1 6",    "0x04 2 6",    "0x04 3 6",
                                               "0x01  18", "0x04 1 6",    "0x04 2 6",    "0x04 3 6"};
    EXPECT_EQ(written, expected);
}
