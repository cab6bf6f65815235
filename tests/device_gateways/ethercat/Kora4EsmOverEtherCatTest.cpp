// The Kora4 state-machine commands against the simulator's slave: every pair of states reached
// along its path (OP to SAFEOP among them), and the identity check of INIT to PREOP, which stops
// the start when the slave holds another vendor id or product code.
#include "core/error/ErrorCodes.h"
#include "tests/device_gateways/ethercat/Kora4EtherCatSimulator.h"

#include <gtest/gtest.h>

namespace
{
// The slave's bootstrap mailboxes 0x1800 and 0x1900 of 256 bytes, as its SII words hold them.
constexpr uint64_t kBootStrap = 0x0018000100190001;

class Kora4EsmOverEtherCat : public CKora4EtherCatSimulator
{
protected:
    void SetUp() override
    {
        CKora4EtherCatSimulator::SetUp();
        OpenDevice();
    }
};
}

TEST_F(Kora4EsmOverEtherCat, EveryPairOfStatesIsReachedAlongItsPath)
{
    ASSERT_EQ(InitEsm(kVendorId, kProductCode, kRevision, kMailboxOut, kMailboxIn, kBootStrap), 0u);
    // A walk that takes every ordered pair of the five states once (from INIT at the start).
    const uint16_t walk[] = {2, 4, 8, 4, 2, 8, 1, 3, 2, 3, 4, 3, 8, 3, 1, 4, 1, 8, 2, 1, 2};
    uint16_t from = 1;
    for (const uint16_t state : walk)
    {
        SCOPED_TRACE(::testing::Message() << from << " to " << state);
        EXPECT_EQ(ChangeState(state), 0u);
        EXPECT_EQ(EsmState(), state);
        from = state;
    }
}

TEST_F(Kora4EsmOverEtherCat, AnotherVendorIdOrProductCodeStopsTheStartInInit)
{
    const struct
    {
        const char* what;
        uint32_t vendorId;
        uint32_t productCode;
        uint32_t revision;
        uint32_t code;
        uint16_t state;
    } cases[] = {
        {"another vendor id", kVendorId ^ 0x02u, kProductCode, kRevision, ErrorCode::kBadParameter, 1},
        {"a vendor id with a bit more", kVendorId | 0x0400u, kProductCode, kRevision, ErrorCode::kBadParameter, 1},
        {"another product code", kVendorId, 0x04020002, kRevision, ErrorCode::kBadParameter, 1},
        {"another revision", kVendorId, kProductCode, 0x01710000, 0, 2},
        {"the slave's identity", kVendorId, kProductCode, kRevision, 0, 2},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        ASSERT_EQ(InitEsm(item.vendorId, item.productCode, item.revision, kMailboxOut, kMailboxIn, kBootStrap), 0u);
        ASSERT_EQ(ChangeState(1), 0u);
        EXPECT_EQ(ChangeState(2), item.code);
        EXPECT_EQ(EsmState(), item.state);
        // A start that stopped goes no further later either.
        EXPECT_EQ(ChangeState(8), item.code);
        EXPECT_EQ(EsmState(), item.code == 0 ? 8 : 1);
    }
}
