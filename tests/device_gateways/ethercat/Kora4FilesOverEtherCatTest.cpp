// The Kora4 file commands over FoE against the simulator's slave, through a device command set
// manager: whole files with 0x400-byte mailboxes (packets of 1012 bytes) as tshark decodes them,
// files ending on a full packet, empty files, BUSY and ERROR answers, the segmented commands and
// their lock, and the model's default 16-byte mailboxes before and after Init ESM.
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Kora4.h"
#include "tests/device_gateways/ethercat/Kora4EtherCatSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>

namespace
{
constexpr uint32_t kReadFile = 0x70070;
constexpr uint32_t kWriteFile = 0x70071;
constexpr uint32_t kInitiateSegmentedWriteFile = 0x70072;
constexpr uint32_t kInitiateSegmentedReadFile = 0x70073;
constexpr uint32_t kSegmentWriteFile = 0x70074;
constexpr uint32_t kSegmentReadFile = 0x70075;
constexpr uint32_t kPacket = 1012;

// The simulator's files hold byte i = (i * 7 + i / 256) & 0xFF.
std::vector<uint8_t> ModelFile(uint32_t size)
{
    return TestPattern(size, 0);
}

class Kora4FilesOverEtherCat : public CKora4EtherCatSimulator
{
protected:
    std::string ExtraModelLines() const override
    {
        return "File firmware.bin 2024\nFile empty.bin 0\nFile ten 10\nFile oct 8\n";
    }

    struct SResult
    {
        bool ok = false;
        // The gateway did not serve the command (it had no lock for it).
        bool notServed = false;
        uint32_t errorCode = 0;
        std::vector<uint8_t> data;
        uint32_t dataWritten = 0;
        bool flag = false;
        uint32_t progress = 0;
    };

    SResult Run(CCommand_DCS_Kora4& command)
    {
        SResult result;
        result.ok = RunDcs(command);
        result.notServed = !result.ok && ErrorCodeOf(command) == ErrorCode::kFunctionNotSupported;
        result.errorCode = ReturnOf<uint32_t>(command, 0);
        return result;
    }

    static void SetName(CCommand_DCS_Kora4& command, const std::string& name)
    {
        SetInput(command, 0, uint32_t{0x12345678});
        command.SetParameterData(1, name.c_str(), static_cast<uint32_t>(name.size() + 1));
    }

    SResult ReadFile(const std::string& name)
    {
        CCommand_DCS_Kora4 command(kReadFile);
        SetName(command, name);
        SResult result = Run(command);
        result.data = ReturnBytesOf(command, 1);
        return result;
    }

    SResult WriteFile(const std::string& name, const std::vector<uint8_t>& data)
    {
        CCommand_DCS_Kora4 command(kWriteFile);
        SetName(command, name);
        command.SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
        return Run(command);
    }

    SResult Initiate(uint32_t id, const std::string& name)
    {
        CCommand_DCS_Kora4 command(id);
        SetName(command, name);
        return Run(command);
    }

    SResult SegmentWrite(uint32_t number, bool moreSegments, const std::vector<uint8_t>& data)
    {
        CCommand_DCS_Kora4 command(kSegmentWriteFile);
        SetInput(command, 0, number);
        SetInput(command, 1, uint32_t{moreSegments ? 1u : 0u});
        command.SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
        SResult result = Run(command);
        result.dataWritten = ReturnOf<uint32_t>(command, 1);
        result.flag = ReturnOf<uint32_t>(command, 2) != 0;
        result.progress = ReturnOf<uint32_t>(command, 3);
        return result;
    }

    SResult SegmentRead(uint32_t number)
    {
        CCommand_DCS_Kora4 command(kSegmentReadFile);
        SetInput(command, 0, number);
        SResult result = Run(command);
        result.flag = ReturnOf<uint32_t>(command, 1) != 0;
        result.data = ReturnBytesOf(command, 2);
        return result;
    }

    // Init ESM with mailboxes of that size (write at 0x1000, read behind it) and PREOP, which
    // moves the slave's SyncManagers there.
    void UseMailboxes(uint16_t size)
    {
        ASSERT_EQ(InitEsm(kVendorId, kProductCode, kRevision, uint64_t{0x0001002600001000} | uint64_t{size} << 16,
                          uint64_t{0x0001002200000000} | uint64_t{size} << 16 | (0x1000u + size)),
                  0u);
        ASSERT_EQ(ChangeState(2), 0u);
    }

    // The FoE packets the gateway wrote (opcode, packet number, mailbox length, file name) and, as
    // "read", each read of the read mailbox at that address, which fetched the slave's answer (the
    // capture holds the datagrams as the slave received them).
    bool FoeRows(uint16_t readMailbox, std::vector<std::vector<std::string>>& rows)
    {
        std::vector<std::vector<std::string>> all;
        if (!DecodeCapture({"ecat.cmd", "ecat.ado", "ecat_mailbox.type", "ecat_mailbox.foe_opmode",
                            "ecat_mailbox.foe_packetno", "ecat_mailbox.length", "ecat_mailbox.foe_filename"},
                           all))
        {
            return false;
        }
        char address[8];
        std::snprintf(address, sizeof(address), "0x%04x", readMailbox);
        rows.clear();
        for (auto& row : all)
        {
            if (row[0] == "0x05" && (row[2] == "4" || row[2] == "0x04"))
            {
                rows.push_back({row[3], row[4], row[5], row[6]});
            }
            else if (row[0] == "0x04" && row[1] == address)
            {
                rows.push_back({"read"});
            }
        }
        return true;
    }
};

class Kora4FileFaultsOverEtherCat : public Kora4FilesOverEtherCat
{
protected:
    // FoE requests 2 and 3 (the first segment twice) and 7 (WriteFile's DATA 1) get BUSY, 11 (the
    // next WriteFile's DATA 1) gets ERROR 0x8001.
    std::vector<std::string> ExtraArguments() const override
    {
        return {"--fault:foe-busy@2:37", "--fault:foe-busy@3:0x000A0005", "--fault:foe-busy@7:0x00640032",
                "--fault:foe-error@11:0x8001"};
    }
};
}

TEST_F(Kora4FilesOverEtherCat, WholeFilesInPacketsOfTheMailboxes)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    ASSERT_NO_FATAL_FAILURE(UseMailboxes(0x400));
    const std::vector<uint8_t> upload = TestPattern(2500, 3);
    SResult result = WriteFile("upload.bin", upload);
    ASSERT_TRUE(result.ok) << std::hex << result.errorCode;
    EXPECT_EQ(result.errorCode, 0u);

    result = ReadFile("firmware.bin");
    ASSERT_TRUE(result.ok) << std::hex << result.errorCode;
    EXPECT_EQ(result.data, ModelFile(2024));

    // Files whose end the slave sees only from an empty packet, and the files written read back.
    const struct
    {
        const char* name;
        uint32_t size;
    } files[] = {{"two-packets.bin", 2 * kPacket}, {"nothing.bin", 0}, {"one-byte.bin", 1}};
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        const std::vector<uint8_t> data = TestPattern(file.size, 11);
        EXPECT_TRUE(WriteFile(file.name, data).ok);
        result = ReadFile(file.name);
        EXPECT_TRUE(result.ok) << std::hex << result.errorCode;
        EXPECT_EQ(result.data, data);
    }
    result = ReadFile("empty.bin");
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.data.empty());
    result = ReadFile("upload.bin");
    EXPECT_EQ(result.data, upload);
    // The slave's own refusal reaches the command as its FoE error code.
    result = ReadFile("missing.bin");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorCode, 0x8001u);

    std::vector<std::vector<std::string>> rows;
    if (!FoeRows(0x1400, rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    // Each read fetched the slave's answer: ACK n to what was written, DATA n to a read request or
    // an ACK. DATA 3 of the 2024-byte file is empty, so the ACK 3 after it ends the read; a written
    // file of two full packets ends with an empty DATA 3, an empty one with an empty DATA 1.
    const std::vector<std::vector<std::string>> expected = {
        {"0x02", "", "16", "upload.bin"}, {"read"},
        {"0x03", "1", "1018", ""},        {"read"},
        {"0x03", "2", "1018", ""},        {"read"},
        {"0x03", "3", "482", ""},         {"read"},
        {"0x01", "", "18", "firmware.bin"}, {"read"},
        {"0x04", "1", "6", ""},           {"read"},
        {"0x04", "2", "6", ""},           {"read"},
        {"0x04", "3", "6", ""},
        {"0x02", "", "21", "two-packets.bin"}, {"read"},
        {"0x03", "1", "1018", ""},        {"read"},
        {"0x03", "2", "1018", ""},        {"read"},
        {"0x03", "3", "6", ""},           {"read"},
        {"0x01", "", "21", "two-packets.bin"}, {"read"},
        {"0x04", "1", "6", ""},           {"read"},
        {"0x04", "2", "6", ""},           {"read"},
        {"0x04", "3", "6", ""},
        {"0x02", "", "17", "nothing.bin"}, {"read"},
        {"0x03", "1", "6", ""},           {"read"},
    };
    ASSERT_GE(rows.size(), expected.size());
    EXPECT_EQ(std::vector<std::vector<std::string>>(rows.begin(), rows.begin() + expected.size()), expected);
}

TEST_F(Kora4FilesOverEtherCat, SegmentedTransfersKeepTheLockForTheirOwner)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    ASSERT_NO_FATAL_FAILURE(UseMailboxes(0x400));
    // No transfer is open: the segment commands are not served.
    EXPECT_TRUE(SegmentRead(1).notServed);
    EXPECT_TRUE(SegmentWrite(1, false, {1, 2, 3}).notServed);

    ASSERT_TRUE(Initiate(kInitiateSegmentedReadFile, "firmware.bin").ok);
    // Another owner (another thread) waits while the transfer is open, and then has none of its own.
    auto other = std::async(std::launch::async, [this] { return SegmentRead(1).notServed; });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    std::vector<uint8_t> file;
    const struct
    {
        size_t size;
        bool more;
    } segments[] = {{kPacket, true}, {kPacket, true}, {0, false}};
    for (uint32_t number = 1; number <= 3; ++number)
    {
        SCOPED_TRACE(number);
        const SResult segment = SegmentRead(number);
        ASSERT_TRUE(segment.ok) << std::hex << segment.errorCode;
        EXPECT_EQ(segment.data.size(), segments[number - 1].size);
        EXPECT_EQ(segment.flag, segments[number - 1].more);
        file.insert(file.end(), segment.data.begin(), segment.data.end());
    }
    EXPECT_EQ(file, ModelFile(2024));
    // The last segment ended the transfer.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(other.get());
    EXPECT_TRUE(SegmentRead(4).notServed);

    // More than a packet: one packet goes and the transfer stays open, though no more segments
    // were announced, until the rest has gone.
    const std::vector<uint8_t> data = TestPattern(1500, 4);
    ASSERT_TRUE(Initiate(kInitiateSegmentedWriteFile, "segments.bin").ok);
    SResult segment = SegmentWrite(1, false, data);
    ASSERT_TRUE(segment.ok) << std::hex << segment.errorCode;
    EXPECT_EQ(segment.dataWritten, kPacket);
    EXPECT_FALSE(segment.flag);
    segment = SegmentWrite(2, false, {data.begin() + kPacket, data.end()});
    ASSERT_TRUE(segment.ok) << std::hex << segment.errorCode;
    EXPECT_EQ(segment.dataWritten, 1500 - kPacket);
    EXPECT_TRUE(SegmentWrite(3, false, {1}).notServed);
    EXPECT_EQ(ReadFile("segments.bin").data, data);

    // A last segment of a full packet is followed by an empty one, which ends the file.
    const std::vector<uint8_t> full = TestPattern(kPacket, 8);
    ASSERT_TRUE(Initiate(kInitiateSegmentedWriteFile, "full.bin").ok);
    segment = SegmentWrite(1, false, full);
    ASSERT_TRUE(segment.ok) << std::hex << segment.errorCode;
    EXPECT_EQ(segment.dataWritten, kPacket);
    EXPECT_TRUE(SegmentWrite(2, false, {1}).notServed);
    EXPECT_EQ(ReadFile("full.bin").data, full);

    // A segment with a number the slave does not expect fails and ends the transfer.
    ASSERT_TRUE(Initiate(kInitiateSegmentedWriteFile, "wrong.bin").ok);
    segment = SegmentWrite(2, true, {1, 2, 3});
    EXPECT_FALSE(segment.ok);
    EXPECT_EQ(segment.errorCode, 0x8005u);
    EXPECT_TRUE(SegmentWrite(1, true, {1, 2, 3}).notServed);
}

TEST_F(Kora4FileFaultsOverEtherCat, BusyRepeatsThePacketAndErrorEndsTheTransfer)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    ASSERT_NO_FATAL_FAILURE(UseMailboxes(0x400));
    const std::vector<uint8_t> first = TestPattern(kPacket, 1);
    ASSERT_TRUE(Initiate(kInitiateSegmentedWriteFile, "segments.bin").ok);
    // BUSY with Done 37 and Entire 0, then Done 5 of 10: the same segment again, then its ACK.
    const struct
    {
        bool busy;
        uint32_t progress;
    } answers[] = {{true, 370}, {true, 500}, {false, 0}};
    for (const auto& answer : answers)
    {
        SCOPED_TRACE(answer.progress);
        const SResult segment = SegmentWrite(1, true, first);
        ASSERT_TRUE(segment.ok) << std::hex << segment.errorCode;
        EXPECT_EQ(segment.flag, answer.busy);
        EXPECT_EQ(segment.progress, answer.progress);
        EXPECT_EQ(segment.dataWritten, kPacket);
    }
    const std::vector<uint8_t> second = TestPattern(100, 2);
    ASSERT_TRUE(SegmentWrite(2, false, second).ok);

    // WriteFile sends DATA 1 again after BUSY; then ERROR 0x8001 answers the next file's DATA 1.
    const std::vector<uint8_t> data = TestPattern(1500, 6);
    SResult result = WriteFile("whole.bin", data);
    ASSERT_TRUE(result.ok) << std::hex << result.errorCode;
    result = WriteFile("refused.bin", data);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorCode, 0x8001u);

    std::vector<uint8_t> segments = first;
    segments.insert(segments.end(), second.begin(), second.end());
    EXPECT_EQ(ReadFile("segments.bin").data, segments);
    EXPECT_EQ(ReadFile("whole.bin").data, data);
    // The failed write left nothing behind, and the locks are free for the next command.
    EXPECT_EQ(ReadFile("refused.bin").errorCode, 0x8001u);

    std::vector<std::vector<std::string>> rows;
    if (!FoeRows(0x1400, rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    std::vector<std::string> sent;
    for (const auto& row : rows)
    {
        if (row.size() > 1 && (row[0] == "0x02" || row[0] == "0x03"))
        {
            sent.push_back(row[0] + " " + row[1]);
        }
    }
    const std::vector<std::string> expected = {"0x02 ", "0x03 1", "0x03 1", "0x03 1", "0x03 2",
                                               "0x02 ", "0x03 1", "0x03 1", "0x03 2", "0x02 ", "0x03 1"};
    EXPECT_EQ(sent, expected);
}

TEST_F(Kora4FilesOverEtherCat, DefaultMailboxesCarryFourBytesAPacket)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    // 16-byte mailboxes: 4 data bytes a packet, and names of at most 4 bytes.
    SResult result = ReadFile("firmware.bin");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorCode, ErrorCode::kBadParameter);
    result = ReadFile("ten");
    ASSERT_TRUE(result.ok) << std::hex << result.errorCode;
    EXPECT_EQ(result.data, ModelFile(10));
    result = ReadFile("oct");
    ASSERT_TRUE(result.ok) << std::hex << result.errorCode;
    EXPECT_EQ(result.data, ModelFile(8));
    const std::vector<uint8_t> data = TestPattern(9, 2);
    ASSERT_TRUE(WriteFile("nine", data).ok);
    EXPECT_EQ(ReadFile("nine").data, data);

    // After Init ESM with 0x80-byte mailboxes a packet holds 116 bytes.
    ASSERT_NO_FATAL_FAILURE(UseMailboxes(0x80));
    result = ReadFile("firmware.bin");
    ASSERT_TRUE(result.ok) << std::hex << result.errorCode;
    EXPECT_EQ(result.data, ModelFile(2024));
    const std::vector<uint8_t> large = TestPattern(2 * 116, 5);
    ASSERT_TRUE(WriteFile("large.bin", large).ok);
    EXPECT_EQ(ReadFile("large.bin").data, large);

    std::vector<std::vector<std::string>> rows;
    if (!FoeRows(0x1080, rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    // nine's DATA packets of 4, 4 and 1 byte: mailbox lengths 10, 10 and 7.
    std::vector<std::string> lengths;
    for (const auto& row : rows)
    {
        if (row.size() > 2 && row[0] == "0x03")
        {
            lengths.push_back(row[1] + ":" + row[2]);
        }
    }
    const std::vector<std::string> nine = {"1:10", "2:10", "3:7"};
    ASSERT_GE(lengths.size(), nine.size());
    EXPECT_EQ(std::vector<std::string>(lengths.begin(), lengths.begin() + 3), nine);
}
