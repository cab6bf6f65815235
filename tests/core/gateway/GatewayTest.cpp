/*
 * Drives CGateway and the free lookups GetNodeId and GetPortNumber through two test doubles: a
 * gateway that counts the layer parameters handed on, and a lower layer that answers one fixed
 * query. A command is given to the gateway, which either runs it, locks for its owner or reads its
 * settings, and the checks then look at return values, untouched outputs and the error info. The
 * order of calls matters: an entry is added before it is set, a lock exists before it is taken,
 * and one Unlock undoes repeated Locks. The lookups try the command's own layer parameters first
 * and ask the layer below after that. Error infos are often filled beforehand, so a check can tell
 * a replaced report from one left alone.
 */
#include "core/error/ErrorCodes.h"
#include "core/gateway/Gateway.h"
#include "device/DeviceCommandSetManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A gateway with a producer stamp that counts how often its layer parameters are handed on.
class CCountingGateway : public CGateway
{
public:
    // The base constructor cannot reach an override of this class, so the producer is set up here,
    // where the virtual call resolves to the version below.
    CCountingGateway() { InitErrorHandling(); }

    bool InitErrorHandling() override
    {
        // The base call has to come first because m_errorHandling is dereferenced a few lines
        // further down.
        CGateway::InitErrorHandling();
        CErrorProducer producer;
        producer.Init(Layer::Application, "GatewayTest");
        m_errorHandling->SetProducer(&producer);
        return true;
    }
    // Replaces the real hand-over by a count, so a test can tell whether Lock or CheckLock got as
    // far as passing the layer parameters on. The 1 tells the caller that it worked.
    int SetLayerParameterStack(CCommandRoot*) override
    {
        ++m_handedOn;
        return 1;
    }

    int m_handedOn = 0;
};

// The layer below: knows the layer-3 "NodeId" 42 of handle 0x10001 and reports anything else with
// its own stamp.
class CDeviceLayer : public CDeviceCommandSetManager
{
public:
    // Layer, handle, name and size must match together before the single byte is written. On a
    // miss the buffer stays as it was, and the report is made just when the caller passed an error
    // info.
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override
    {
        // Set before the match is tried, so a query that fails counts as asked too.
        m_asked = true;
        if (layer == Layer::Device && handle == 0x10001 && name == "NodeId" && size == 1)
        {
            *static_cast<uint8_t*>(buffer) = 42;
            return true;
        }
        if (errorInfo != nullptr)
        {
            CErrorProducer producer;
            producer.Init(Layer::Device, "DeviceCommandSetManager");
            errorInfo->SetErrorWithProducer(ErrorCode::kBadParameter, &producer);
        }
        return false;
    }

    bool m_asked = false;
};

// Gives the command a device-layer set with one entry. AddEntry must precede SetValue, as a value
// is set on an entry that exists already; the size given here is the one a later read has to
// match. The stack takes over ownership of the set.
void AddDeviceSetting(CCommandRoot& command, const char* name, const void* data, uint32_t size)
{
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Device);
    set->AddEntry(name, data, size);
    set->SetValue(name, data, size);
    command.GetLayerParameterStack()->AddLayerParameterSet(std::move(set));
}

// Maps a missing producer to "none", so that a report without a stamp can be compared as text
// instead of dereferencing null.
CStdStr ProducerOf(const CErrorInfo& errorInfo)
{
    return errorInfo.GetProducer() != nullptr ? errorInfo.GetProducer()->GetProducerName() : CStdStr("none");
}
}

TEST(Gateway, BaseProcessCommandLeavesTheCommandToFail)
{
    CGateway gateway;
    CCommandRoot command;
    command.SetCommand("Anything", Layer::Application, 1);
    command.SetGateway(&gateway);
    // Execute returns 1 although the command fails. The failure shows in the status and the error
    // code, so a caller must look there and not at the return value.
    EXPECT_EQ(command.Execute(nullptr, 0, 0), 1);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
    uint32_t code = 0;
    EXPECT_TRUE(command.GetErrorCode(&code));
    EXPECT_EQ(code, ErrorCode::kFunctionNotSupported);
    EXPECT_EQ(gateway.Clone(), nullptr);
    // The preset text shows that a refused GetProducerName leaves the caller's string alone.
    CStdStr name = "unchanged";
    EXPECT_FALSE(gateway.GetProducerName(name));
    EXPECT_EQ(name, "unchanged");
}

TEST(Gateway, SettingsAreAddedBeforeTheyAreSetAndReadWithTheirSize)
{
    CCountingGateway gateway;
    CStdStr name;
    EXPECT_TRUE(gateway.GetProducerName(name));
    EXPECT_EQ(name, "GatewayTest");

    // Setting does not create an entry: the same name is refused here and accepted after
    // AddParameterText. Names match in any case, as "netid" and "NETID" both reach "NetId".
    EXPECT_FALSE(gateway.SetParameterText("NetId", "5.1.2.3.1.1"));
    EXPECT_TRUE(gateway.AddParameterText("NetId", ""));
    EXPECT_TRUE(gateway.SetParameterText("netid", "5.1.2.3.1.1"));
    CStdStr text;
    EXPECT_TRUE(gateway.GetParameterText("NETID", text));
    EXPECT_EQ(text, "5.1.2.3.1.1");

    const uint8_t nodeId = 1;
    ASSERT_TRUE(gateway.GetParameterSet()->AddEntry("NodeId", &nodeId, 1));
    EXPECT_TRUE(gateway.SetParameterValue("NodeId", &nodeId, 1));
    uint32_t wide = 0;
    CErrorInfo errorInfo;
    // Filled with another code and a producer, so the failed read below must replace both: the
    // code turns into kBadParameter and the producer becomes null.
    errorInfo.SetErrorWithProducer(ErrorCode::kHandleNotValid, gateway.GetErrorHandling()->GetProducer());
    // The size asked for must equal the stored one. Four bytes are refused for a one-byte entry,
    // even though the buffer could hold it.
    EXPECT_FALSE(gateway.GetParameterValue("NodeId", &wide, 4, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kBadParameter);
    EXPECT_EQ(errorInfo.GetProducer(), nullptr);
    uint8_t narrow = 0;
    EXPECT_TRUE(gateway.GetParameterValue("NodeId", &narrow, 1, nullptr));
    EXPECT_EQ(narrow, 1);

    // Without settings every accessor answers false and reports nothing.
    EXPECT_TRUE(gateway.DeleteParameterSet());
    CErrorInfo untouched;
    EXPECT_FALSE(gateway.GetParameterValue("NodeId", &narrow, 1, &untouched));
    EXPECT_EQ(untouched.GetError(), nullptr);
    EXPECT_FALSE(gateway.SetParameterValue("NodeId", &nodeId, 1));
    EXPECT_FALSE(gateway.AddParameterText("X", "y"));
    EXPECT_FALSE(gateway.GetParameterText("NetId", text));
    // A new set starts empty; the entries from before DeleteParameterSet do not come back.
    EXPECT_TRUE(gateway.InitParameterSet());
    EXPECT_EQ(gateway.GetParameterSet()->GetEntryCount(), 0u);

    EXPECT_TRUE(gateway.SetMode(1));
    EXPECT_EQ(gateway.GetMode(), 1);
}

TEST(Gateway, LockIsKeyedByTheCommandsOwner)
{
    CCountingGateway gateway;
    CCommandRoot command;
    EXPECT_FALSE(gateway.Lock(nullptr));
    EXPECT_FALSE(gateway.CheckLock(&command));
    EXPECT_EQ(gateway.m_handedOn, 0) << "CheckLock hands nothing on for an owner without the lock";
    EXPECT_FALSE(gateway.Unlock(&command));

    EXPECT_TRUE(gateway.Lock(&command));
    EXPECT_TRUE(gateway.Lock(&command));
    // The second Lock of the same owner hands the parameters on again, hence 2 and not 1.
    EXPECT_EQ(gateway.m_handedOn, 2);

    // Owner 0 is the calling thread, so its explicit id names the same owner.
    CCommandRoot sameThread;
    // The other command left its owner at 0, so this explicit thread id must compare equal for
    // CheckLock to pass and raise the count to 3.
    sameThread.GetLayerParameterStack()->SetLockOwner(DvxGetCurrentThreadId());
    EXPECT_TRUE(gateway.CheckLock(&sameThread));
    EXPECT_EQ(gateway.m_handedOn, 3);

    EXPECT_TRUE(gateway.Unlock(&command)) << "one Unlock releases both Locks";
    EXPECT_FALSE(gateway.CheckLock(&command));
    EXPECT_FALSE(gateway.Unlock(&command));

    // InitLock and DeleteLock work in turns: a second InitLock or a second DeleteLock answers
    // false. Between them Lock fails even for an owner that held it before, until InitLock makes a
    // new lock.
    EXPECT_FALSE(gateway.InitLock()) << "there is a lock already";
    EXPECT_TRUE(gateway.DeleteLock());
    EXPECT_FALSE(gateway.DeleteLock());
    EXPECT_FALSE(gateway.Lock(&command));
    EXPECT_TRUE(gateway.InitLock());
    EXPECT_TRUE(gateway.Lock(&command));
    EXPECT_TRUE(gateway.Unlock(&command));
}

TEST(Gateway, NodeIdAndPortNumberFromTheCommandOrTheLayerBelow)
{
    CCountingGateway gateway;
    CDeviceLayer deviceLayer;
    uint8_t value = 0;

    // From the command's own layer-3 settings; the layer below is not asked.
    CCommandRoot withSettings;
    const uint8_t nodeId = 7;
    const uint8_t portNumber = 2;
    AddDeviceSetting(withSettings, "NodeId", &nodeId, 1);
    // Set 0 is the one AddDeviceSetting has just put on the empty stack, so both values sit in one
    // device-layer set.
    withSettings.GetLayerParameterStack()->GetSet(0)->AddEntry("PortNumber", &portNumber, 1);
    withSettings.GetLayerParameterStack()->GetSet(0)->SetValue("PortNumber", &portNumber, 1);
    // The layer below would answer 42 for this handle, so a 7 can come from the command alone.
    EXPECT_TRUE(GetNodeId(&gateway, &withSettings, &deviceLayer, 0x10001, value, nullptr));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(GetPortNumber(&gateway, &withSettings, &deviceLayer, 0x10001, value, nullptr));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(deviceLayer.m_asked);

    // From the layer below: the failed first lookup is withdrawn from the error info.
    CCommandRoot withoutSettings;
    CErrorInfo errorInfo;
    errorInfo.SetError(ErrorCode::kHandleNotValid);
    // The command has no settings, so its lookup fails first and the layer below supplies 42. The
    // caller's earlier kHandleNotValid must survive that inner failure.
    EXPECT_TRUE(GetNodeId(&gateway, &withoutSettings, &deviceLayer, 0x10001, value, &errorInfo));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kHandleNotValid);

    // Neither has it: the layer below's report stays.
    EXPECT_FALSE(GetPortNumber(&gateway, &withoutSettings, &deviceLayer, 0x10001, value, &errorInfo));
    // The layer below knows "NodeId" alone, so for the port number its kBadParameter replaces the
    // kHandleNotValid left from the lookup before.
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kBadParameter);
    EXPECT_EQ(ProducerOf(errorInfo), "DeviceCommandSetManager");

    // A node id stored with 4 bytes is not a one-byte node id.
    CCommandRoot wide;
    const uint32_t wideNodeId = 7;
    AddDeviceSetting(wide, "NodeId", &wideNodeId, 4);
    CErrorInfo fromCommand;
    // Without a layer below there is no second report, so the one from the command's own lookup
    // remains, and it carries no producer.
    EXPECT_FALSE(GetNodeId(&gateway, &wide, nullptr, 0, value, &fromCommand));
    EXPECT_EQ(fromCommand.GetErrorCode(), ErrorCode::kBadParameter);
    EXPECT_EQ(ProducerOf(fromCommand), "none");

    // With neither a command nor a layer below nothing is looked up, so false comes back without a
    // report.
    CErrorInfo nothing;
    EXPECT_FALSE(GetNodeId(&gateway, nullptr, nullptr, 0, value, &nothing));
    EXPECT_EQ(nothing.GetError(), nullptr);

    // The manager without registered handles answers false and sets nothing.
    CDeviceCommandSetManager emptyManager;
    CErrorInfo fromEmptyManager;
    EXPECT_FALSE(GetNodeId(&gateway, nullptr, &emptyManager, 0x10001, value, &fromEmptyManager));
    EXPECT_EQ(fromEmptyManager.GetError(), nullptr);
}
