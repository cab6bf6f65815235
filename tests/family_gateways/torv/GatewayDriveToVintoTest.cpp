// The Vinto drive table against the Torv one over a scripted device layer: it serves the Torv ids
// but GetVelocityIsAveraged, sends the same device commands for every shared id, reads its serial
// number from 0x2100 sub 1, and its persistence commands put the time-outs back.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Torv.h"
#include "device/Command_DCS_Vinto.h"
#include "family_gateways/torv/GatewayDrive2ToTorv.h"
#include "family_gateways/torv/GatewayDrive2ToVinto.h"
#include "family_gateways/torv/GatewayDriveToTorv.h"
#include "family_gateways/torv/GatewayDriveToVinto.h"
#include "tests/family_gateways/torv/VintoAndTorvTestCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeinfo>

namespace
{
using namespace KmxCommandId;
using Bytes = std::vector<uint8_t>;

// The ids whose Vinto row is its own; every other Vinto id runs the Torv translation.
constexpr uint32_t kOwnIds[] = {CanOpen::kRestore,       CanOpen::kRestoreFactory,   CanOpen::kLoad,
                                CanOpen::kStoreAs,       ErrorHandling::kResetDevice, Firmware::kGetSerialNumber,
                                OperationMode::kHaltVelocityMovement, Parameter::kRestore};

// Kept beside the table by hand: an id that gains or loses its own Vinto row must be added or
// dropped here, or the count of shared ids further down no longer matches.
bool IsOwnId(uint32_t commandId)
{
    return std::find(std::begin(kOwnIds), std::end(kOwnIds), commandId) != std::end(kOwnIds);
}

// A device both gateways see alike, in Fault (so that no state wait runs on its time), with
// identity objects and its serial time-out.
void FillDevice(CVintoAndTorvScriptedDcs& dcs)
{
    // 0x0218 masked with 0x004F leaves 0x0008, the Fault state of a CiA 402 statusword.
    dcs.SetValue(0x6041, 0, 0x0218, 2);
    dcs.SetValue(0x1018, 2, 0x04020001, 4);
    dcs.SetValue(0x1008, 0, 0x6F746E6956, 5);
    // The last argument is the size in bytes. 300 is the time-out that commands which change it
    // must write back.
    dcs.SetValue(0x2005, 0, 300, 2);
}

// Runs the id with inputs 1, 2, 3, ... on a fresh device; answers the journal and the classes of
// the device commands run.
std::vector<CVintoAndTorvScriptedDcs::SCall> JournalOf(CGateway& gateway, uint32_t commandId, int* result,
                                                       std::set<std::string>* classes)
{
    // A new device for each run, so that objects written by one command cannot change what the
    // next one reads and the two families start from the same state.
    CVintoAndTorvScriptedDcs dcs;
    FillDevice(dcs);
    std::unique_ptr<CCommandRoot> command = MakeKmxCommand(commandId);
    for (int index = 0; index < 8; ++index)
    {
        // Each of the eight inputs gets four bytes and a value of its own (index 0 holds 1, index
        // 7 holds 8), so a translation that mixes up two inputs shows in the written data.
        const uint32_t value = static_cast<uint32_t>(index + 1);
        command->SetParameterData(index, &value, sizeof(value));
    }
    *result = RunOnGateway(gateway, *command, dcs);
    // The classes add up over all calls with the same set, while the journal returned covers this
    // run alone.
    classes->insert(dcs.CommandClasses().begin(), dcs.CommandClasses().end());
    return dcs.Calls();
}
}

// Walks the Torv rows and looks each id up in Vinto. Of the 126 ids found, the eight in kOwnIds
// are not counted as shared, which leaves 118. Both totals are literals, so a row added to or
// removed from the Torv table needs them changed.
TEST(GatewayDriveToVinto, ServesTheTorvIdsButGetVelocityIsAveraged)
{
    size_t served = 0;
    size_t shared = 0;
    for (const CTorvDriveHandlers::SRow& row : CGatewayDriveToTorv::Rows())
    {
        const CTorvDriveHandlers::SRow* vinto = CGatewayDriveToVinto::FindRow(row.commandId);
        if (row.commandId == Motion::kGetVelocityIsAveraged)
        {
            EXPECT_EQ(vinto, nullptr);
            continue;
        }
        ASSERT_NE(vinto, nullptr) << std::hex << row.commandId;
        ++served;
        shared += IsOwnId(row.commandId) ? 0 : 1;
    }
    EXPECT_EQ(served, 126u);
    EXPECT_EQ(shared, 118u);
    // The loop demands a Vinto row for every Torv row but one, so an id without a Vinto row, like
    // this one, cannot have a Torv row either.
    EXPECT_EQ(CGatewayDriveToVinto::FindRow(InputsOutputs::kSetPositionCompareParameter), nullptr);
}

TEST(GatewayDriveToVinto, GetVelocityIsAveragedIsAnsweredOnTorvAndNotSupportedOnVinto)
{
    CVintoAndTorvScriptedDcs dcs;
    dcs.SetValue(0x30D3, 1, 1234, 4);
    CGatewayDrive2ToTorv torv;
    CGatewayDrive2ToVinto vinto;
    CCommand_KMX_Motion onTorv(Motion::kGetVelocityIsAveraged);
    EXPECT_EQ(RunOnGateway(torv, onTorv, dcs), 1);
    EXPECT_EQ(KmxReturn<int32_t>(onTorv, 0), 1234);

    // Drops the Torv read from the journal; otherwise the check for an empty journal at the end
    // would see it.
    dcs.ClearCalls();
    CCommand_KMX_Motion onVinto(Motion::kGetVelocityIsAveraged);
    EXPECT_EQ(RunOnGateway(vinto, onVinto, dcs), 0);
    EXPECT_EQ(onVinto.GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(KmxErrorCode(onVinto), ErrorCode::kFunctionNotSupported);
    // The refusal comes before any device traffic: nothing is read and then thrown away.
    EXPECT_TRUE(dcs.Calls().empty());
}

TEST(GatewayDriveToVinto, EverySharedIdSendsWhatTheTorvTableSends)
{
    CGatewayDriveToTorv torv;
    CGatewayDriveToVinto vinto;
    std::set<std::string> torvClasses;
    std::set<std::string> vintoClasses;
    for (const CTorvDriveHandlers::SRow& row : CGatewayDriveToTorv::Rows())
    {
        // The first id has no Vinto row, and the second reads a different object, so its journals
        // must differ. The other ids in kOwnIds do run here: with these inputs their own rows must
        // send the same commands as Torv.
        if (row.commandId == Motion::kGetVelocityIsAveraged || row.commandId == Firmware::kGetSerialNumber)
        {
            continue;
        }
        SCOPED_TRACE(::testing::Message() << std::hex << row.commandId);
        int torvResult = 0;
        int vintoResult = 0;
        const auto torvJournal = JournalOf(torv, row.commandId, &torvResult, &torvClasses);
        const auto vintoJournal = JournalOf(vinto, row.commandId, &vintoResult, &vintoClasses);
        // Two empty journals would compare equal, so an id that sends nothing must fail here.
        EXPECT_FALSE(torvJournal.empty());
        EXPECT_EQ(vintoJournal, torvJournal);
        EXPECT_EQ(vintoResult, torvResult);
    }
    // Each family runs the device commands of its own class.
    EXPECT_EQ(torvClasses, std::set<std::string>{typeid(CCommand_DCS_Torv).name()});
    // The set holds exactly one name, so a single device command of the Torv class sent by any
    // Vinto row in the loop would add a second one and fail.
    EXPECT_EQ(vintoClasses, std::set<std::string>{typeid(CCommand_DCS_Vinto).name()});
}

// Both objects exist on the one device with different values, so the number returned tells which
// of them the gateway read.
TEST(GatewayDriveToVinto, SerialNumberComesFromItsOwnObject)
{
    CVintoAndTorvScriptedDcs dcs;
    dcs.SetValue(0x2100, 1, 0x1122334455667788, 8);
    dcs.SetValue(0x2004, 0, 0x0102030405060708, 8);
    CGatewayDriveToTorv torv;
    CGatewayDriveToVinto vinto;
    const struct
    {
        CGateway* gateway;
        uint64_t serialNumber;
    } cases[] = {{&vinto, 0x1122334455667788}, {&torv, 0x0102030405060708}};
    for (const auto& testCase : cases)
    {
        CCommand_KMX_Firmware command(Firmware::kGetSerialNumber);
        EXPECT_EQ(RunOnGateway(*testCase.gateway, command, dcs), 1);
        EXPECT_EQ(KmxReturn<uint64_t>(command, 0), testCase.serialNumber);
    }
    // A count other than 8 fails the command as on Torv.
    dcs.SetValue(0x2100, 1, 0x1234, 6);
    CCommand_KMX_Firmware shortAnswer(Firmware::kGetSerialNumber);
    EXPECT_EQ(RunOnGateway(vinto, shortAnswer, dcs), 0);
    EXPECT_EQ(KmxErrorCode(shortAnswer), ErrorCode::kBadDataSizeReceived);
}

// No input is set on the command, so the parameter set must come out as 0. The set is written to
// sub 3 before the signature goes to sub 1, and only these two calls may reach the device.
TEST(GatewayDriveToVinto, StoreAsWithoutAParameterSetWritesSetZeroUnderTheLongTimeout)
{
    CVintoAndTorvScriptedDcs dcs;
    CGatewayDriveToVinto vinto;
    CCommand_KMX_CanOpen command(CanOpen::kStoreAs);
    EXPECT_EQ(RunOnGateway(vinto, command, dcs), 1);
    ASSERT_EQ(dcs.Calls().size(), 2u);
    EXPECT_EQ(dcs.Calls()[0].index, 0x2110);
    EXPECT_EQ(dcs.Calls()[0].subIndex, 3);
    EXPECT_EQ(dcs.Calls()[0].data, Bytes{0});
    EXPECT_EQ(dcs.Calls()[1].subIndex, 1);
    EXPECT_EQ(dcs.Calls()[1].data, (Bytes{'s', 'a', 'v', 'e'}));
    EXPECT_EQ(dcs.Calls()[1].stackTimeout, 5000u);
    // 500 is what the protocol-stack time-out stands at before the command; 5000 may hold only
    // while the signature is written.
    EXPECT_EQ(dcs.m_timeout, 500u) << "put back";
}

TEST(GatewayDriveToVinto, RestoreLoadAndResetTouchTheDeviceTimeoutOnlyWhenItCouldBeRead)
{
    for (uint32_t commandId : {CanOpen::kRestore, CanOpen::kLoad, ErrorHandling::kResetDevice})
    {
        SCOPED_TRACE(::testing::Message() << std::hex << commandId);
        for (bool readable : {true, false})
        {
            CVintoAndTorvScriptedDcs dcs;
            dcs.SetValue(0x2005, 0, 300, 2);
            // Refuses only the read of 0x2005. Every other read gets 0, which means no error, so
            // the two rounds differ in nothing else.
            dcs.m_refuseRead = [readable](uint16_t index, uint8_t) { return !readable && index == 0x2005 ? 0x06020000u : 0u; };
            CGatewayDriveToVinto vinto;
            std::unique_ptr<CCommandRoot> command = MakeKmxCommand(commandId);
            // The result is not looked at: this test is about the writes to 0x2005 and the
            // time-out left behind.
            RunOnGateway(vinto, *command, dcs);
            const auto writes = dcs.WritesTo(0x2005, 0);
            if (readable)
            {
                // Each change is put back (Restore resets the device afterwards, a second change).
                ASSERT_GE(writes.size(), 2u);
                // Changes come in pairs of raise and put back, so an odd count means one was left
                // in force.
                EXPECT_EQ(writes.size() % 2, 0u);
                // Little-endian words: 0x88, 0x13 is 0x1388 = 5000 for restore and load, while the
                // reset uses 100.
                EXPECT_EQ(writes.front(), (commandId == ErrorHandling::kResetDevice ? Bytes{100, 0} : Bytes{0x88, 0x13}));
                // 0x012C is 300, the value the device started with.
                EXPECT_EQ(writes.back(), (Bytes{0x2C, 0x01}));
            }
            else
            {
                EXPECT_TRUE(writes.empty()) << "nothing written into the device";
            }
            EXPECT_EQ(dcs.m_timeout, 500u);
        }
    }
}
