/*
 * Exercises the object that keeps a copy of the parameter sets below an upper layer and passes
 * them to other commands only after a change. A stack is filled with three sets, given to Update,
 * altered in one way and given again; the return values show whether a new copy was taken. The
 * last test drives the same decision through HandDownBuilt, which calls a function to obtain the
 * receiving commands. The tests depend on the order in which sets are added, since they later
 * reach them by position: 0 Application, 1 Device, 2 Protocol.
 */
#include "core/command/HandedDownStack.h"

#include "core/command/CommandRoot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace
{
// The entry needs both calls: AddEntry stores the bytes as the default value, and the value proper
// stays unset until SetValue. Default and value therefore start equal.
std::unique_ptr<CLayerParameterSet> LayerSet(int layer, const char* name, uint8_t value)
{
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(layer);
    EXPECT_TRUE(set->AddEntry(name, &value, 1));
    EXPECT_TRUE(set->SetValue(name, &value, 1));
    return set;
}

// A stack as a KMX command carries it: its own set, then the settings for the layers below.
void Fill(CLayerParameterStack& stack)
{
    stack.SetLockOwner(7);
    stack.AddLayerParameterSet(LayerSet(Layer::Application, "Own", 1));
    stack.AddLayerParameterSet(LayerSet(Layer::Device, "NodeId", 2));
    stack.AddLayerParameterSet(LayerSet(Layer::Protocol, "Port", 3));
}

// The size of 1 has to match the stored value exactly. A failed read is reported as a test failure
// and yields 0, which no set made by Fill holds.
uint8_t ValueIn(const CLayerParameterStack& stack, int layer, const char* name)
{
    uint8_t value = 0;
    EXPECT_TRUE(stack.GetParameter(layer, name, &value, 1));
    return value;
}
}

// The first update copies the sets below the upper layer and the lock owner; the same settings
// again copy nothing, also when the command was given a copy of them or they were made anew.
TEST(HandedDownStack, UnchangedSettingsAreHandedDownOnce)
{
    CCommandRoot command;
    Fill(*command.GetLayerParameterStack());
    CHandedDownStack handedDown(Layer::Application);
    ASSERT_TRUE(handedDown.Update(*command.GetLayerParameterStack()));
    // Three sets went in; the Application set is the upper layer's own and stays out, which leaves
    // Device and Protocol.
    ASSERT_EQ(handedDown.Get().GetSetCount(), 2u);
    EXPECT_EQ(handedDown.Get().GetLockOwner(), 7u);
    EXPECT_EQ(ValueIn(handedDown.Get(), Layer::Device, "NodeId"), 2);
    EXPECT_EQ(ValueIn(handedDown.Get(), Layer::Protocol, "Port"), 3);
    EXPECT_FALSE(handedDown.Update(*command.GetLayerParameterStack()));

    CCommandRoot copied;
    copied.SetLayerParameterStack(*command.GetLayerParameterStack());
    EXPECT_FALSE(handedDown.Update(*copied.GetLayerParameterStack()));
    // This stack shares no set or entry with the first, so equal contents alone must be enough for
    // Update to answer false.
    CLayerParameterStack rebuilt;
    Fill(rebuilt);
    EXPECT_FALSE(handedDown.Update(rebuilt));
    // After Invalidate the next update copies even though the settings are still equal to those
    // held.
    handedDown.Invalidate();
    EXPECT_TRUE(handedDown.Update(*copied.GetLayerParameterStack()));
}

// Every way a stack's settings change makes the next update copy again, and the copy then holds
// the change.
TEST(HandedDownStack, EveryChangeOfTheSettingsIsHandedDown)
{
    const uint8_t nine = 9;
    const struct
    {
        const char* what;
        std::function<void(CLayerParameterStack&)> change;
        // The Device value expected in the copy after the change: 9 where the change writes the
        // value, otherwise the 2 from Fill. Setting only the default leaves it at 2.
        uint8_t nodeId;
    } cases[] = {
        {"value set through the set",
         [&](CLayerParameterStack& stack) { stack.GetSet(1)->SetValue("NodeId", &nine, 1); }, 9},
        {"value set on the entry",
         [&](CLayerParameterStack& stack) { stack.GetSet(1)->GetEntry(0)->SetValue(&nine, 1); }, 9},
        {"default set on the entry",
         [&](CLayerParameterStack& stack) { stack.GetSet(1)->GetEntry(0)->SetDefaultValue(&nine, 1); }, 2},
        {"entry renamed",
         [&](CLayerParameterStack& stack) { stack.GetSet(2)->GetEntry(0)->SetName("Baud"); }, 2},
        {"entry added", [&](CLayerParameterStack& stack) { stack.GetSet(2)->AddEntry("Baud", &nine, 1); }, 2},
        {"entry removed", [&](CLayerParameterStack& stack) { stack.GetSet(2)->RemoveEntry("Port"); }, 2},
        {"layer changed", [&](CLayerParameterStack& stack) { stack.GetSet(2)->SetLayer(Layer::Interface); }, 2},
        {"set added",
         [&](CLayerParameterStack& stack) { stack.AddLayerParameterSet(LayerSet(Layer::Interface, "Port", 3)); }, 2},
        {"lock owner changed", [&](CLayerParameterStack& stack) { stack.SetLockOwner(8); }, 2},
        {"set replaced by one of the same name",
         [&](CLayerParameterStack& stack) { stack.GetSet(1)->AssignLayerSet(*LayerSet(Layer::Device, "NodeId", 9)); },
         9},
        {"stack replaced by a new one",
         [&](CLayerParameterStack& stack) {
             // Owner, Application set and Protocol set repeat what Fill makes, so NodeId 9 instead
             // of 2 is the only difference to be noticed.
             CLayerParameterStack replaced;
             replaced.SetLockOwner(7);
             replaced.AddLayerParameterSet(LayerSet(Layer::Application, "Own", 1));
             replaced.AddLayerParameterSet(LayerSet(Layer::Device, "NodeId", 9));
             replaced.AddLayerParameterSet(LayerSet(Layer::Protocol, "Port", 3));
             stack.AssignStack(replaced);
         },
         9},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        CLayerParameterStack stack;
        Fill(stack);
        CHandedDownStack handedDown(Layer::Application);
        ASSERT_TRUE(handedDown.Update(stack));
        testCase.change(stack);
        ASSERT_TRUE(handedDown.Update(stack));
        // The changed state has now become the held one, so a third update finds nothing new.
        EXPECT_FALSE(handedDown.Update(stack));

        CLayerParameterStack expected;
        // The reference is copied straight from the changed stack, without any earlier state that
        // an update might have kept by mistake.
        CHandedDownStack::Copy(stack, Layer::Application, expected);
        EXPECT_TRUE(handedDown.Get().IsEqual(expected));
        // Owners need their own check because IsEqual on stacks ignores them.
        EXPECT_EQ(handedDown.Get().GetLockOwner(), stack.GetLockOwner());
        EXPECT_EQ(ValueIn(handedDown.Get(), Layer::Device, "NodeId"), testCase.nodeId);
        for (size_t set = 0; set < expected.GetSetCount(); ++set)
        {
            EXPECT_EQ(handedDown.Get().GetSet(set)->GetLayer(), expected.GetSet(set)->GetLayer());
            for (size_t entry = 0; entry < expected.GetSet(set)->GetEntryCount(); ++entry)
            {
                const CParameterSetEntry& held = *handedDown.Get().GetSet(set)->GetEntry(entry);
                const CParameterSetEntry& wanted = *expected.GetSet(set)->GetEntry(entry);
                EXPECT_EQ(held.GetName(), wanted.GetName());
                // Equality of sets leaves default values out, so a lost default would only show
                // here.
                EXPECT_EQ(held.GetDefaultValue(), wanted.GetDefaultValue());
            }
        }
    }
}

// The targets are made, and given the settings, only when the settings changed; a target without
// a command is passed over.
TEST(HandedDownStack, TargetsAreMadeOnlyWhenTheSettingsChanged)
{
    CCommandRoot command;
    Fill(*command.GetLayerParameterStack());
    CCommandRoot first;
    CCommandRoot second;
    int made = 0;
    // Each call is counted. The null sits between the two commands, so a loop that stopped there
    // would leave the second one without settings.
    const auto targets = [&] {
        ++made;
        return std::array<CCommandRoot*, 3>{&first, nullptr, &second};
    };
    CHandedDownStack handedDown(Layer::Application);
    // Without a source command the result is 0 and the targets are not even built.
    EXPECT_EQ(handedDown.HandDownBuilt(nullptr, targets), 0);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(handedDown.HandDownBuilt(&command, targets), 1);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(first.GetLayerParameterStack()->IsEqual(handedDown.Get()));
    EXPECT_TRUE(second.GetLayerParameterStack()->IsEqual(handedDown.Get()));
    EXPECT_EQ(second.GetLayerParameterStack()->GetLockOwner(), 7u);
    // The result is 1 again although nothing was handed out, so it cannot tell the caller whether
    // the settings had changed; only the counter shows that.
    EXPECT_EQ(handedDown.HandDownBuilt(&command, targets), 1);
    EXPECT_EQ(made, 1);

    const uint8_t nine = 9;
    // The value is altered in place inside the command's own stack, with no call that tells the
    // handed-down copy about it.
    command.GetLayerParameterStack()->GetSet(1)->SetValue("NodeId", &nine, 1);
    EXPECT_EQ(handedDown.HandDownBuilt(&command, targets), 1);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(ValueIn(*second.GetLayerParameterStack(), Layer::Device, "NodeId"), 9);
}
