// The Drive 3 handlers of a Kora4 on "EtherCAT-CoE" against the simulator's slave: the vendor id
// from the SII, Init ESM with 128-byte mailboxes, the states INIT, PREOP, SAFEOP, OP, BOOT and
// back, ESC registers read and written, objects of 1 to 1000 bytes each way in the larger
// segments, object access through the boot mailboxes in BOOT; and the register writes of the
// state changes, the SyncManager and FMMU blocks and the mailboxes on the wire.
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/Command_KMX_EtherCat.h"
#include "kmx/gateways/GatewayDrive3ToKora4.h"
#include "tests/device_gateways/ethercat/Kora4EtherCatSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

namespace
{
namespace Ids = KmxCommandId::EtherCat;
using KmxCommandId::CanOpen::kGetObject;
using KmxCommandId::CanOpen::kSetObject;

constexpr uint16_t kStation = 0x1001;
// SyncManager blocks: start, length, control, status, activate.
constexpr uint64_t kOutputs = 0x0001006400081100;
constexpr uint64_t kInputs = 0x0001002000081180;
// The slave's bootstrap mailboxes 0x1800 and 0x1900, 256 bytes each, as the SII words give them.
constexpr uint64_t kBootStrap = 0x0018000100190001;
// FMMU 0: logical 0x00010000, 8 bytes, bits 0 to 7, physical 0x1100, write, active; FMMU 1 reads
// 0x1180 at logical 0x00010008.
constexpr std::array<uint8_t, 16> kFmmu0 = {0x00, 0x00, 0x01, 0x00, 8, 0, 0, 7, 0x00, 0x11, 0, 2, 1, 0, 0, 0};
constexpr std::array<uint8_t, 16> kFmmu1 = {0x08, 0x00, 0x01, 0x00, 8, 0, 0, 7, 0x80, 0x11, 0, 1, 1, 0, 0, 0};

class Kora4OverEtherCatDrive3 : public CKora4EtherCatSimulator
{
protected:
    int Kmx(CCommandRoot& command) { return RunKmx(m_gateway, command); }

    bool ChangeState(uint16_t state)
    {
        CCommand_KMX_EtherCat change(Ids::kChangeESMState);
        SetInput(change, 0, state);
        return Kmx(change) == 1 && change.GetStatus() == CommandStatus::Successful;
    }

    uint16_t EsmState()
    {
        CCommand_KMX_EtherCat get(Ids::kGetEsmState);
        EXPECT_EQ(Kmx(get), 1);
        return ReturnOf<uint16_t>(get, 0);
    }

    void TransferObjects(const std::vector<uint32_t>& sizes)
    {
        for (const uint32_t size : sizes)
        {
            SCOPED_TRACE(size);
            const std::vector<uint8_t> data = TestPattern(size, size + 3);
            CCommand_KMX_CanOpen set(kSetObject);
            SetInput(set, 0, kDomainIndex);
            SetInput(set, 1, uint8_t{0});
            ASSERT_TRUE(set.SetParameterData(2, data.data(), size));
            SetInput(set, 3, size);
            ASSERT_EQ(Kmx(set), 1) << std::hex << ErrorCodeOf(set);
            CCommand_KMX_CanOpen get(kGetObject);
            SetInput(get, 0, kDomainIndex);
            SetInput(get, 1, uint8_t{0});
            SetInput(get, 2, size);
            ASSERT_EQ(Kmx(get), 1) << std::hex << ErrorCodeOf(get);
            EXPECT_EQ(ReturnOf<uint32_t>(get, 1), size);
            EXPECT_EQ(ReturnBytesOf(get, 0), data);
        }
    }

    CGatewayDrive3ToKora4 m_gateway;
};
}

TEST_F(Kora4OverEtherCatDrive3, StatesRegistersAndLargerSegments)
{
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    SetGatewaySetting("PositionAddr", 0);
    // The vendor id from SII word 0x08, by position.
    CCommand_KMX_EtherCat vendorId(Ids::kReadVendorId);
    ASSERT_EQ(Kmx(vendorId), 1) << std::hex << ErrorCodeOf(vendorId);
    EXPECT_EQ(ReturnOf<uint32_t>(vendorId, 0), kVendorId);

    SetGatewaySetting("StationId", kStation);
    CCommand_KMX_EtherCat initEsm(Ids::kInitESM);
    SetInput(initEsm, 0, kVendorId);
    SetInput(initEsm, 1, uint32_t{0x04020001});
    SetInput(initEsm, 2, uint32_t{0x01700000});
    SetInput(initEsm, 3, kMailboxOut);
    SetInput(initEsm, 4, kMailboxIn);
    SetInput(initEsm, 5, kOutputs);
    SetInput(initEsm, 6, kInputs);
    ASSERT_TRUE(initEsm.SetParameterData(7, kFmmu0.data(), 16));
    ASSERT_TRUE(initEsm.SetParameterData(8, kFmmu1.data(), 16));
    SetInput(initEsm, 9, kBootStrap);
    ASSERT_EQ(Kmx(initEsm), 1) << std::hex << ErrorCodeOf(initEsm);

    ASSERT_TRUE(ChangeState(2));
    EXPECT_EQ(EsmState(), 2);
    // The station address the change wrote, read back by station address.
    CCommand_KMX_EtherCat station(Ids::kReadEscRegister);
    SetInput(station, 0, uint16_t{0x0010});
    SetInput(station, 1, uint16_t{2});
    ASSERT_EQ(Kmx(station), 1);
    EXPECT_EQ(ReturnBytesOf(station, 1), (std::vector<uint8_t>{0x01, 0x10}));
    TransferObjects({1, 4, 5, 100, 115, 116, 117, 200, 999, 1000});

    // Process memory written and read back through the registers.
    CCommand_KMX_EtherCat write(Ids::kWriteEscRegister);
    SetInput(write, 0, uint16_t{0x1100});
    SetInput(write, 1, uint16_t{4});
    const std::vector<uint8_t> pattern = {0x11, 0x22, 0x33, 0x44};
    ASSERT_TRUE(write.SetParameterData(2, pattern.data(), 4));
    ASSERT_EQ(Kmx(write), 1);
    CCommand_KMX_EtherCat read(Ids::kReadEscRegister);
    SetInput(read, 0, uint16_t{0x1100});
    SetInput(read, 1, uint16_t{4});
    ASSERT_EQ(Kmx(read), 1);
    EXPECT_EQ(ReturnBytesOf(read, 1), pattern);

    for (const uint16_t state : {4, 8, 3})
    {
        SCOPED_TRACE(state);
        ASSERT_TRUE(ChangeState(state));
        EXPECT_EQ(EsmState(), state);
    }
    // In BOOT object access goes through the boot mailboxes.
    TransferObjects({4, 300});
    // Back in PREOP the standard mailboxes serve again.
    ASSERT_TRUE(ChangeState(2));
    EXPECT_EQ(EsmState(), 2);
    TransferObjects({300});
    ASSERT_TRUE(ChangeState(1));
    EXPECT_EQ(EsmState(), 1);
    CCommand_KMX_EtherCat status(Ids::kReadApplicationLayerStatus);
    ASSERT_EQ(Kmx(status), 1);
    EXPECT_EQ(ReturnOf<uint16_t>(status, 0), 1);

    std::vector<std::vector<std::string>> rows;
    if (!DecodeCapture({"ecat.cmd", "ecat.adp", "ecat.ado", "ecat.reg.alctrl", "ecat.syncman.start",
                        "ecat.syncman.len", "ecat.fmmu.lstart", "ecat_mailbox.length"},
                       rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    std::vector<std::string> alControl;
    std::vector<std::string> mailboxes;
    std::vector<std::string> fmmus;
    std::vector<std::string> requestMailboxes;
    std::map<std::string, size_t> longestRequest;
    for (const auto& row : rows)
    {
        if (row[0] == "0x02" || row[0] == "0x05")
        {
            if (row[2] == "0x0120")
            {
                alControl.push_back(row[3]);
            }
            if ((row[2] == "0x0800" || row[2] == "0x0808") && row[4].find(',') == std::string::npos &&
                row[5] != "0")
            {
                mailboxes.push_back(row[2] + "=" + row[4] + "/" + row[5]);
            }
            if (row[2] == "0x0600" && !row[6].empty())
            {
                fmmus.push_back(row[6]);
            }
            if (!row[7].empty() && row[0] == "0x05")
            {
                requestMailboxes.push_back(row[2]);
                size_t& longest = longestRequest[row[2]];
                longest = std::max<size_t>(longest, std::stoul(row[7]));
            }
        }
    }
    // IP: acknowledge INIT by position, PREOP by station; PS; SO; OI; IB; BI; IP; PI.
    EXPECT_EQ(alControl, (std::vector<std::string>{"0x0011", "0x0012", "0x0014", "0x0008", "0x0011", "0x0011",
                                                   "0x0013", "0x0011", "0x0011", "0x0012", "0x0011"}));
    // The mailbox SyncManagers of IP, IB (the bootstrap mailboxes) and IP again.
    EXPECT_EQ(mailboxes, (std::vector<std::string>{"0x0800=0x1000/0x0080", "0x0808=0x1080/0x0080",
                                                   "0x0800=0x1800/0x0100", "0x0808=0x1900/0x0100",
                                                   "0x0800=0x1000/0x0080", "0x0808=0x1080/0x0080"}));
    EXPECT_NE(std::find(fmmus.begin(), fmmus.end(), "0x00010000"), fmmus.end());
    // The requests went into 0x1000, in BOOT into 0x1800 and then into 0x1000 again; segments
    // fill the mailboxes (122 and 250 bytes behind the header).
    EXPECT_NE(std::find(requestMailboxes.begin(), requestMailboxes.end(), "0x1800"), requestMailboxes.end());
    EXPECT_EQ(requestMailboxes.back(), "0x1000");
    EXPECT_EQ(longestRequest, (std::map<std::string, size_t>{{"0x1000", 122}, {"0x1800", 250}}));
}
