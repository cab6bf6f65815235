// The layer manager base: what a manager has before its derived constructor runs, and the
// answers of operations nobody overrides.
#include "core/layer/LayerManagerBase.h"

#include <gtest/gtest.h>

TEST(LayerManagerBase, HoldsKeyLayerNameAndErrorStamp)
{
    CLayerManagerBase unkeyed;
    EXPECT_EQ(unkeyed.GetInstanceKey(), 0);
    EXPECT_EQ(unkeyed.GetLayerNumber(), 0);
    EXPECT_EQ(unkeyed.GetClassName(), "CLayerManagerBase");
    ASSERT_NE(unkeyed.GetErrorHandling(), nullptr);
    EXPECT_EQ(unkeyed.GetErrorHandling()->GetProducer(), nullptr);
    EXPECT_TRUE(unkeyed.DeleteErrorHandling());
    EXPECT_TRUE(unkeyed.DeleteErrorHandling());
    EXPECT_EQ(unkeyed.GetErrorHandling(), nullptr);
    EXPECT_TRUE(unkeyed.InitErrorHandling());
    EXPECT_NE(unkeyed.GetErrorHandling(), nullptr);

    CLayerManagerBase keyed(-5);
    EXPECT_EQ(keyed.GetInstanceKey(), -5);
    EXPECT_TRUE(keyed.SetGatewayLockingMode(0x40001, 1));
    EXPECT_FALSE(keyed.ExecuteCommand(nullptr, 0x40001, 0));
}
