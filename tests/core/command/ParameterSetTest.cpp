/*
 * Pins down the rules of parameter sets and of the stack that groups them by layer. A set holds
 * named entries, each with a default and a separate value; adding an entry fills only the default,
 * so reads by size fail until a value is written. Layer sets add a layer number, and a stack looks
 * a parameter up by that number first and by name second. Copying and comparing come in narrower
 * and wider forms, and the tests show what each form leaves out.
 */
#include "core/command/LayerParameterStack.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Adds the entry and sets its value, as every caller does.
void AddValue(CParameterSet& set, const char* name, const void* data, uint32_t size)
{
    // A failed ASSERT returns from this helper only; the calling test carries on with a set that
    // lacks the value.
    ASSERT_TRUE(set.AddEntry(name, data, size));
    ASSERT_TRUE(set.SetValue(name, data, size));
}

std::unique_ptr<CLayerParameterSet> LayerSet(int layer)
{
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(layer);
    return set;
}
}

TEST(ParameterSet, NamesAreFoundWithoutCaseButRemovedExactly)
{
    CParameterSet set;
    const uint8_t one = 1;
    AddValue(set, "nodeid", &one, 1);
    // The duplicate check ignores case as well, so the second spelling is refused and the first
    // one stays.
    EXPECT_FALSE(set.AddEntry("NodeId", &one, 1));
    EXPECT_EQ(set.GetEntryCount(), 1u);
    ASSERT_NE(set.FindEntry("NODEID"), nullptr);
    EXPECT_EQ(set.FindEntry("NODEID")->GetName(), "nodeid");

    // Removal wants the stored spelling. A name that FindEntry accepts can therefore still be
    // refused here, with the entry left in place.
    EXPECT_FALSE(set.RemoveEntry("NODEID"));
    EXPECT_EQ(set.GetEntryCount(), 1u);
    EXPECT_TRUE(set.RemoveEntry("nodeid"));
    EXPECT_EQ(set.GetEntryCount(), 0u);
}

TEST(ParameterSet, ValuesAreReadWithTheirExactSize)
{
    CParameterSet set;
    const uint8_t nodeId = 5;
    ASSERT_TRUE(set.AddEntry("NodeId", &nodeId, 1));
    // The filler byte shows whether a failed read wrote to the buffer.
    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_FALSE(set.GetValue("NodeId", buffer, 1)) << "added but never given a value";
    ASSERT_EQ(set.FindEntry("NodeId")->GetDefaultValue().size(), 1u);

    ASSERT_TRUE(set.SetValue("nodeid", &nodeId, 1));
    // A larger buffer is no substitute for the exact size: one byte is stored, four are asked for,
    // and nothing is copied.
    EXPECT_FALSE(set.GetValue("NodeId", buffer, 4));
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_FALSE(set.GetValue("NodeId", nullptr, 1));
    EXPECT_TRUE(set.GetValue("NodeId", buffer, 1));
    EXPECT_EQ(buffer[0], 5);
    EXPECT_FALSE(set.GetValue("Missing", buffer, 1));
    EXPECT_FALSE(set.SetValue("Missing", &nodeId, 1));
    // The null write does not keep the old 5. It answers false and also clears the value, which
    // the next read confirms.
    EXPECT_FALSE(set.SetValue("NodeId", nullptr, 1));
    EXPECT_FALSE(set.GetValue("NodeId", buffer, 1)) << "a failed write leaves the value empty";
}

TEST(ParameterSet, TextValues)
{
    CParameterSet set;
    EXPECT_TRUE(set.AddTextEntry("PortName", "USB0"));
    EXPECT_EQ(set.FindEntry("PortName")->GetDefaultValue().size(), 4u);
    // An unset value reads as empty text and counts as success, so the old content has to be
    // overwritten. The default USB0 is not used in its place.
    CStdStr text = "unchanged";
    EXPECT_TRUE(set.GetValueText("PortName", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(set.GetValueText("Other", text));

    const uint8_t bytes[3] = {0x41, 0x00, 0x42};
    ASSERT_TRUE(set.SetValue("PortName", bytes, 3));
    ASSERT_TRUE(set.GetValueText("PortName", text));
    // The length is passed because the value has a zero byte in the middle; text made from the
    // literal alone would end after the A.
    EXPECT_EQ(text, CStdStr("A\0B", 3));

    EXPECT_TRUE(set.SetValueText("PortName", "USB1"));
    // Empty text behaves like a null write: the answer is false, yet USB1 is gone afterwards.
    EXPECT_FALSE(set.SetValueText("PortName", ""));
    ASSERT_TRUE(set.GetValueText("PortName", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(set.SetValueText("Other", "x"));
}

TEST(ParameterSet, CopiesAndComparisons)
{
    CLayerParameterSet set;
    set.SetLayer(3);
    const uint8_t value = 7;
    AddValue(set, "NodeId", &value, 1);
    std::unique_ptr<CParameterSet> clone = set.Clone();
    // The clone arrives as a base pointer but has to keep its derived type, otherwise the layer
    // would be lost.
    auto* layerClone = dynamic_cast<CLayerParameterSet*>(clone.get());
    ASSERT_NE(layerClone, nullptr);
    EXPECT_EQ(layerClone->GetLayer(), 3);
    EXPECT_TRUE(layerClone->IsEqualLayerSet(set));

    layerClone->SetLayer(2);
    // Only the layer differs now. The plain comparison ignores it, the layer set comparison does
    // not.
    EXPECT_TRUE(layerClone->IsEqual(set));
    EXPECT_FALSE(layerClone->IsEqualLayerSet(set));

    // The type and the default value are not compared; the value and the exact name are.
    CParameterSet other;
    const uint8_t otherDefault = 9;
    ASSERT_TRUE(other.AddEntry("NodeId", &otherDefault, 1));
    EXPECT_FALSE(other.IsEqual(set));
    ASSERT_TRUE(other.SetValue("NodeId", &value, 1));
    EXPECT_TRUE(other.IsEqual(set));
    CParameterSet renamed;
    AddValue(renamed, "NODEID", &value, 1);
    EXPECT_FALSE(renamed.IsEqual(set));
    // NodeId still matches, so the extra entry alone makes the sets unequal.
    AddValue(other, "More", &value, 1);
    EXPECT_FALSE(other.IsEqual(set));

    // Assigning a set to itself must not empty it before copying.
    set.Assign(set);
    EXPECT_EQ(set.GetEntryCount(), 1u);
    other.Assign(set);
    EXPECT_EQ(other.GetEntryCount(), 1u);
    EXPECT_TRUE(other.DeleteAllEntries());
    EXPECT_EQ(other.GetEntryCount(), 0u);
}

TEST(LayerParameterStack, OnlyTheFirstSetOfALayerAnswers)
{
    CLayerParameterStack stack;
    EXPECT_TRUE(stack.IsEmpty());
    const uint8_t nodeId = 3;
    auto first = LayerSet(3);
    // The first set of layer 3 has no NodeId while the second has. The search stops at the first
    // set whose layer matches, so the second is never asked.
    AddValue(*first, "PortNumber", &nodeId, 1);
    auto second = LayerSet(3);
    AddValue(*second, "NodeId", &nodeId, 1);
    auto protocol = LayerSet(2);
    AddValue(*protocol, "NodeId", &nodeId, 1);
    stack.AddLayerParameterSet(std::move(first));
    stack.AddLayerParameterSet(std::move(second));
    stack.AddLayerParameterSet(std::move(protocol));
    // A null set is dropped without being counted.
    stack.AddLayerParameterSet(nullptr);
    EXPECT_EQ(stack.GetSetCount(), 3u);

    uint8_t value = 0;
    EXPECT_FALSE(stack.GetParameter(3, "NodeId", &value, 1));
    EXPECT_TRUE(stack.GetParameter(3, "PortNumber", &value, 1));
    EXPECT_TRUE(stack.GetParameter(2, "NodeId", &value, 1));
    EXPECT_FALSE(stack.GetParameter(1, "NodeId", &value, 1));
}

TEST(LayerParameterStack, AssignStackCopiesTheLockOwnerAssignDoesNot)
{
    CLayerParameterStack source;
    source.SetLockOwner(4711);
    auto set = LayerSet(3);
    const uint8_t nodeId = 1;
    AddValue(*set, "NodeId", &nodeId, 1);
    source.AddLayerParameterSet(std::move(set));

    CLayerParameterStack plain;
    plain.Assign(source);
    EXPECT_EQ(plain.GetLockOwner(), 0u);
    EXPECT_TRUE(plain.IsEqual(source));

    CLayerParameterStack full;
    // Starts with a set of its own, so the count of 1 after AssignStack proves replacement rather
    // than appending.
    full.AddLayerParameterSet(LayerSet(1));
    full.AssignStack(source);
    EXPECT_EQ(full.GetLockOwner(), 4711u);
    ASSERT_EQ(full.GetSetCount(), 1u);
    EXPECT_NE(full.GetSet(0), source.GetSet(0)) << "the sets are copies";
    EXPECT_TRUE(full.IsEqual(source));

    full.AddLayerParameterSet(LayerSet(2));
    EXPECT_FALSE(full.IsEqual(source));

    // An empty stack empties the target; between empty stacks the lock owner is still copied.
    CLayerParameterStack empty;
    empty.SetLockOwner(17);
    full.AssignStack(empty);
    EXPECT_EQ(full.GetSetCount(), 0u);
    EXPECT_EQ(full.GetLockOwner(), 17u);
    CLayerParameterStack none;
    none.AssignStack(empty);
    EXPECT_EQ(none.GetLockOwner(), 17u);
    EXPECT_TRUE(none.IsEmpty());
}
