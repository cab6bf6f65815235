// The EtherCAT state machine as tables: the generic and the shared-mailbox init-command tables,
// the selection of a transition's rows, the identity checks that stop INIT to PREOP, the
// transition paths of the generic and the Kora3 rules for every pair of states, and the boot
// mailboxes from the slave's bootstrap words.
#include "core/error/ErrorCodes.h"
#include "device_gateways/ethercat/EtherCatTransitionPaths.h"
#include "device_gateways/ethercat/Kora4EtherCatStateMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace EsmTransition;

// A state machine with the shared-mailbox table whose boot mailboxes are the standard ones.
class CSharedMailboxStateMachine : public CEtherCatStateMachine
{
public:
    CSharedMailboxStateMachine() : CEtherCatStateMachine(EEtherCatInitTable::SharedMailbox, EBootMailboxes::Standard)
    {
    }
};

SEtherCatEsmInputs Inputs()
{
    SEtherCatEsmInputs inputs;
    inputs.positionAddress = 0xFFFF;
    inputs.stationAddress = 0x1001;
    inputs.vendorId = 0x000000A5;
    inputs.productCode = 0x04020001;
    inputs.revisionNo = 0x01700000;
    inputs.smMBoxOut = 0x0001002600801000;
    inputs.smMBoxIn = 0x0001002200801080;
    inputs.smOutputs = 0x0001006400081100;
    inputs.smInputs = 0x0001002000081180;
    inputs.fmmu0[0] = 0xF0;
    inputs.fmmu1[0] = 0xF1;
    inputs.eepromBootStrap = 0x0010000180100001;
    return inputs;
}

std::vector<uint16_t> Registers(const std::vector<EtherCatInitCommand>& commands)
{
    std::vector<uint16_t> registers;
    for (const EtherCatInitCommand& command : commands)
    {
        registers.push_back(command.escRegister);
    }
    return registers;
}

uint64_t DataOf(const EtherCatInitCommand& command)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
    {
        value = value << 8 | command.data[static_cast<size_t>(i)];
    }
    return value;
}
}

TEST(EtherCatStateMachine, TheTablesHoldTheirRowsAndTheValuesOfInitEsm)
{
    CKora4EtherCatStateMachine generic;
    ASSERT_TRUE(generic.BuildInitCommands(Inputs()));
    const auto& rows = generic.GetInitCommands();
    ASSERT_EQ(rows.size(), 48u);
    CSharedMailboxStateMachine shared;
    ASSERT_TRUE(shared.BuildInitCommands(Inputs()));
    ASSERT_EQ(shared.GetInitCommands().size(), 46u);

    // Row 1: APWR of 0x0011 to AL control by position, 3 attempts, 5000 ms.
    EXPECT_EQ(rows[0].transitionMask, kPI | kSI | kOI | kBI);
    EXPECT_EQ(rows[0].etherCatCommand, EtherCatInitCommand::kApwr);
    EXPECT_EQ(rows[0].address, 0xFFFF);
    EXPECT_EQ(rows[0].escRegister, 0x0120);
    EXPECT_EQ(rows[0].length, 2);
    EXPECT_EQ(DataOf(rows[0]), 0x0011u);
    EXPECT_EQ(rows[0].attempts, 3);
    EXPECT_EQ(rows[0].timeout, 5000);
    // Row 8: the EEPROM read command and word address 8; row 9 checks the vendor id with its
    // first byte as the mask.
    EXPECT_EQ(rows[7].length, 6);
    EXPECT_EQ(DataOf(rows[7]), 0x0000000000080100u);
    EXPECT_EQ(rows[8].validate, 1u);
    EXPECT_EQ(rows[8].expectedValue[0], 0xA5);
    EXPECT_EQ(rows[8].validateMask[0], 0xA5);
    EXPECT_EQ(rows[8].validateMask[1], 0x00);
    EXPECT_EQ(rows[10].expectedValue[3], 0x04);
    // Row 14: the station address by position; row 17 "sm MBoxOut" by station address.
    EXPECT_EQ(DataOf(rows[13]), 0x1001u);
    EXPECT_EQ(rows[16].address, 0x1001);
    EXPECT_EQ(DataOf(rows[16]), Inputs().smMBoxOut);
    // Row 21: the SYNC0 cycle time; row 36 checks PREOP with mask 0x0F; row 38 300 attempts.
    EXPECT_EQ(DataOf(rows[20]), 0x00D30900u);
    EXPECT_EQ(rows[35].expectedValue[0], 2);
    EXPECT_EQ(rows[35].validateMask[0], 0x0F);
    EXPECT_EQ(rows[37].attempts, 300);
    EXPECT_EQ(rows[47].transitionMask, kSO);

    // A second build with other values leaves only the new rows.
    SEtherCatEsmInputs other = Inputs();
    other.stationAddress = 0x2002;
    ASSERT_TRUE(generic.BuildInitCommands(other));
    ASSERT_EQ(generic.GetInitCommands().size(), 48u);
    EXPECT_EQ(DataOf(generic.GetInitCommands()[13]), 0x2002u);
}

TEST(EtherCatStateMachine, SelectInitCommandsTakesTheRowsOfOneTransitionInOrder)
{
    CKora4EtherCatStateMachine machine;
    machine.BuildInitCommands(Inputs());
    std::vector<EtherCatInitCommand> selected(3);
    // PS: rows 21 to 24, 28 to 31, 43 and 44.
    machine.SelectInitCommands(selected, kPS);
    EXPECT_EQ(Registers(selected), (std::vector<uint16_t>{0x09A0, 0x0990, 0x0980, 0x09A8, 0x0810, 0x0818, 0x0600,
                                                          0x0610, 0x0120, 0x0130}));
    EXPECT_EQ(selected[6].data[0], 0xF0);
    EXPECT_EQ(selected[7].data[0], 0xF1);
    // IB writes the boot mailboxes; the shared-mailbox table the standard ones.
    machine.SelectInitCommands(selected, kIB);
    EXPECT_EQ(Registers(selected), (std::vector<uint16_t>{0x0120, 0x0130, 0x0010, 0x0800, 0x0800, 0x0808, 0x0500,
                                                          0x0120, 0x0130}));
    EXPECT_EQ(DataOf(selected[4]), 0x0001002601001000u);
    EXPECT_EQ(DataOf(selected[5]), 0x0001002201001080u);
    CSharedMailboxStateMachine shared;
    shared.BuildInitCommands(Inputs());
    shared.SelectInitCommands(selected, kIB);
    EXPECT_EQ(DataOf(selected[4]), Inputs().smMBoxOut);
    EXPECT_EQ(DataOf(selected[5]), Inputs().smMBoxIn);
    // No row belongs to no transition.
    machine.SelectInitCommands(selected, 0);
    EXPECT_TRUE(selected.empty());
}

TEST(EtherCatStateMachine, BootMailboxesComeFromTheBootstrapWords)
{
    CKora4EtherCatStateMachine machine;
    SEtherCatEsmInputs inputs = Inputs();
    machine.BuildInitCommands(inputs);
    // 0x1000 and 0x1080 with 256 bytes each, the other four bytes from the standard images.
    EXPECT_EQ(machine.GetBootWriteMailbox(), 0x0001002601001000u);
    EXPECT_EQ(machine.GetBootReadMailbox(), 0x0001002201001080u);
    EXPECT_EQ(machine.GetStandardWriteMailbox(), inputs.smMBoxOut);
    inputs.eepromBootStrap = 0;
    machine.BuildInitCommands(inputs);
    EXPECT_EQ(machine.GetBootWriteMailbox(), inputs.smMBoxOut);
    EXPECT_EQ(machine.GetBootReadMailbox(), inputs.smMBoxIn);
    // A slave whose boot mailboxes are its standard ones ignores the bootstrap words.
    CSharedMailboxStateMachine shared;
    shared.BuildInitCommands(Inputs());
    EXPECT_EQ(shared.GetBootWriteMailbox(), inputs.smMBoxOut);
}

TEST(EtherCatStateMachine, PathsLeadFromThePresentStateToTheRequestedOne)
{
    const struct
    {
        EEtherCatPathRules rules;
        uint16_t status;
        uint16_t requested;
        bool result;
        std::vector<uint16_t> path;
    } cases[] = {
        {EEtherCatPathRules::Generic, 1, 8, true, {kIP, kPS, kSO}},
        {EEtherCatPathRules::Generic, 3, 8, true, {kBI, kIP, kPS, kSO}},
        {EEtherCatPathRules::Generic, 2, 3, true, {kPI, kIB}},
        {EEtherCatPathRules::Generic, 3, 2, true, {kBI, kIP}},
        {EEtherCatPathRules::Generic, 8, 4, true, {kOS}},
        {EEtherCatPathRules::Generic, 8, 1, true, {kOI}},
        // Only the low four bits count: the error bit leaves PREOP as PREOP.
        {EEtherCatPathRules::Generic, 0x12, 4, true, {kPS}},
        {EEtherCatPathRules::Generic, 2, 2, true, {}},
        {EEtherCatPathRules::Generic, 6, 2, true, {}},
        {EEtherCatPathRules::Generic, 1, 5, false, {}},
        {EEtherCatPathRules::Generic, 1, 0, false, {}},
        {EEtherCatPathRules::Kora3, 4, 1, true, {kSI}},
        {EEtherCatPathRules::Kora3, 8, 8, true, {kIP, kPS, kSO}},
        {EEtherCatPathRules::Kora3, 3, 8, true, {kIP, kPS, kSO}},
        {EEtherCatPathRules::Kora3, 6, 4, true, {kIP, kPS}},
        {EEtherCatPathRules::Kora3, 2, 3, true, {kPI, kIB}},
        {EEtherCatPathRules::Kora3, 8, 4, true, {kOS}},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(::testing::Message() << (item.rules == EEtherCatPathRules::Generic ? "generic " : "Kora3 ")
                                          << item.status << " to " << item.requested);
        std::vector<uint16_t> path = {0xFFFF};
        EXPECT_EQ(BuildEtherCatTransitionPath(item.rules, item.status, item.requested, path), item.result);
        EXPECT_EQ(path, item.path);
    }
}

TEST(EtherCatStateMachine, OpToSafeOpRequestsSafeOpAndChecksForIt)
{
    CKora4EtherCatStateMachine machine;
    machine.BuildInitCommands(Inputs());
    std::vector<EtherCatInitCommand> selected;
    machine.SelectInitCommands(selected, kOS);
    EXPECT_EQ(Registers(selected), (std::vector<uint16_t>{0x0600, 0x0120, 0x0130}));
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[1].etherCatCommand, EtherCatInitCommand::kFpwr);
    EXPECT_EQ(DataOf(selected[1]), 0x0004u);
    EXPECT_EQ(selected[2].expectedValue[0], 4);
    EXPECT_EQ(selected[2].validateMask[0], 0x0F);
}

TEST(EtherCatStateMachine, AWrongVendorIdOrProductCodeFailsTheirChecks)
{
    CKora4EtherCatStateMachine machine;
    machine.BuildInitCommands(Inputs());
    std::vector<EtherCatInitCommand> selected;
    machine.SelectInitCommands(selected, kIP);
    std::vector<uint32_t> checks;
    for (const EtherCatInitCommand& command : selected)
    {
        if (command.escRegister == 0x0508)
        {
            checks.push_back(command.mismatchError);
        }
    }
    // Vendor id and product code stop the transition; a revision that differs does not.
    EXPECT_EQ(checks, (std::vector<uint32_t>{ErrorCode::kBadParameter, ErrorCode::kBadParameter, 0}));
    // An identity of 0 (which a Soriv or Kora3 slave's Init ESM takes) names nothing to check.
    SEtherCatEsmInputs unnamed = Inputs();
    unnamed.vendorId = 0;
    unnamed.productCode = 0;
    machine.BuildInitCommands(unnamed);
    machine.SelectInitCommands(selected, kIP);
    for (const EtherCatInitCommand& command : selected)
    {
        EXPECT_EQ(command.mismatchError, 0u);
    }
    // No state check fails on its own: the AL status read after the path decides.
    for (const EtherCatInitCommand& command : machine.GetInitCommands())
    {
        if (command.escRegister == 0x0130)
        {
            EXPECT_EQ(command.mismatchError, 0u);
        }
    }
}

// Each path is a walk the state machine allows: every transition starts where the one before
// ended (IP and IB request INIT first, so they start anywhere) and the last ends in the requested
// state.
TEST(EtherCatStateMachine, EveryPairOfStatesHasAPathTheStateMachineAllows)
{
    const struct
    {
        uint16_t bit;
        uint16_t from;
        uint16_t to;
    } transitions[] = {{kIP, 0, 2}, {kIB, 0, 3}, {kPS, 2, 4}, {kPI, 2, 1}, {kSP, 4, 2}, {kSO, 4, 8},
                       {kSI, 4, 1}, {kOS, 8, 4}, {kOP, 8, 2}, {kOI, 8, 1}, {kBI, 3, 1}};
    const uint16_t states[] = {1, 2, 3, 4, 8};
    for (const auto rules : {EEtherCatPathRules::Generic, EEtherCatPathRules::Kora3})
    {
        for (const uint16_t present : states)
        {
            for (const uint16_t requested : states)
            {
                SCOPED_TRACE(::testing::Message() << (rules == EEtherCatPathRules::Generic ? "generic " : "Kora3 ")
                                                  << present << " to " << requested);
                std::vector<uint16_t> path;
                ASSERT_TRUE(BuildEtherCatTransitionPath(rules, present, requested, path));
                uint16_t state = present;
                for (const uint16_t bit : path)
                {
                    const auto* found = std::find_if(std::begin(transitions), std::end(transitions),
                                                     [bit](const auto& item) { return item.bit == bit; });
                    ASSERT_NE(found, std::end(transitions));
                    EXPECT_TRUE(found->from == 0 || found->from == state) << "transition " << bit;
                    state = found->to;
                }
                EXPECT_EQ(state, requested);
                // Only a slave in SAFEOP or OP that is asked for its own state goes the way again.
                EXPECT_EQ(path.empty(), present == requested &&
                                            (rules == EEtherCatPathRules::Generic || requested < 4));
            }
        }
    }
}
