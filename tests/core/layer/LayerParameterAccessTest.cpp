// CLayerParameterAccess: each of the four settings operations reaches the gateway setting of its
// kind or the same operation of a lower manager, and a refusal carries the code and stamp given.
#include "core/error/ErrorCodes.h"
#include "core/gateway/Gateway.h"
#include "core/layer/LayerManagerBase.h"
#include "core/layer/LayerParameterAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A gateway with one setting of each kind: NodeId as a raw value of one byte and NetId as text.
// The value operations and the text operations each find a target of their own in it.
class CSettingsGateway : public CGateway
{
public:
    CSettingsGateway()
    {
        // NodeId starts at 1, so reading back 7 in the first test can only come from the write
        // before it.
        const uint8_t nodeId = 1;
        // The entry is one byte long. A request for four bytes on the same name is therefore
        // refused in the "wrong size" case.
        GetParameterSet()->AddEntry("NodeId", &nodeId, 1);
        AddParameterText("NetId", "");
    }
};

// Records which operation reached it, with what.
class CRecordingManager : public CLayerManagerBase
{
public:
    // One recorded call. The size and the error info passed to the operation are not kept.
    struct SCall
    {
        const char* operation;
        int layer;
        uint32_t handle;
        CStdStr name;
        // Only the address is kept, so a test can check that the caller's own object arrived. It
        // must not be dereferenced once that object is gone.
        const void* value;
    };

    // Text comes in by reference, and its address is recorded. The comparison in the last test
    // holds only if the access hands on the caller's string itself and not a copy.
    bool SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, const CStdStr& text,
                               CErrorInfo*) override
    {
        return Record({"SetLayerParameterText", layer, handle, name, &text});
    }
    bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t,
                           CErrorInfo*) override
    {
        return Record({"SetLayerParameter", layer, handle, name, data});
    }
    bool GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, CStdStr* text,
                               CErrorInfo*) override
    {
        return Record({"GetLayerParameterText", layer, handle, name, text});
    }
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t,
                           CErrorInfo*) override
    {
        return Record({"GetLayerParameter", layer, handle, name, buffer});
    }

    std::vector<SCall> m_calls;

private:
    // Answers true for each override, so a successful ApplyTo shows that the manager's result came
    // back to the caller.
    bool Record(SCall call)
    {
        m_calls.push_back(std::move(call));
        return true;
    }
};

// The caller owns the returned stamp. Its producer name is the one the refusal test expects to
// find in the error info.
std::unique_ptr<CErrorHandling> MakeStamp()
{
    auto stamp = std::make_unique<CErrorHandling>();
    CErrorProducer producer;
    producer.Init(Layer::Protocol, "RegistryUnderTest");
    stamp->SetProducer(&producer);
    return stamp;
}
}

TEST(LayerParameterAccess, ReachesTheGatewaySettingOfItsKind)
{
    CSettingsGateway gateway;
    const auto stamp = MakeStamp();
    // Both names differ in case from the entries NodeId and NetId, so the test also requires
    // lookups that ignore case.
    const CStdStr nodeId = "nodeid";
    const CStdStr netId = "NETID";
    const CStdStr address = "5.1.2.3.1.1";
    const uint8_t seven = 7;
    ASSERT_TRUE(CLayerParameterAccess::SetValue(nodeId, &seven, 1).ApplyTo(&gateway, stamp.get(),
                                                                            ErrorCode::kBadParameter, nullptr));
    // Starts at 0, which is neither the initial setting 1 nor the written 7, so a read that stores
    // nothing is noticed.
    uint8_t value = 0;
    ASSERT_TRUE(CLayerParameterAccess::GetValue(nodeId, &value, 1).ApplyTo(&gateway, stamp.get(),
                                                                            ErrorCode::kBadParameter, nullptr));
    EXPECT_EQ(value, 7);
    ASSERT_TRUE(CLayerParameterAccess::SetText(netId, address).ApplyTo(&gateway, stamp.get(),
                                                                       ErrorCode::kBadParameter, nullptr));
    CStdStr text;
    ASSERT_TRUE(CLayerParameterAccess::GetText(netId, &text).ApplyTo(&gateway, stamp.get(), ErrorCode::kBadParameter,
                                                                      nullptr));
    EXPECT_EQ(text, address);
    EXPECT_FALSE(CLayerParameterAccess::SetValue(nodeId, &seven, 1).IsRead());
    EXPECT_FALSE(CLayerParameterAccess::SetText(netId, address).IsRead());
    EXPECT_TRUE(CLayerParameterAccess::GetValue(nodeId, &value, 1).IsRead());
    EXPECT_TRUE(CLayerParameterAccess::GetText(netId, &text).IsRead());
}

TEST(LayerParameterAccess, ARefusalReportsTheCodeWithTheStampGiven)
{
    CSettingsGateway gateway;
    const auto stamp = MakeStamp();
    const CStdStr nodeId = "NodeId";
    const CStdStr netId = "NetId";
    const CStdStr axisId = "AxisId";
    const CStdStr one = "1";
    // Four bytes wide, against the one byte of the NodeId entry.
    uint32_t wide = 0;
    const uint8_t small = 1;
    const struct
    {
        // Names the case in the failure output, because the four rows share the same assertions.
        const char* what;
        CLayerParameterAccess access;
        CGateway* gateway;
    } refused[] = {
        {"unknown name", CLayerParameterAccess::SetValue(axisId, &small, 1), &gateway},
        {"wrong size", CLayerParameterAccess::GetValue(nodeId, &wide, 4), &gateway},
        {"no text to read into", CLayerParameterAccess::GetText(netId, nullptr), &gateway},
        {"no gateway", CLayerParameterAccess::SetText(netId, one), nullptr},
    };
    // Each case is applied twice, with an error info and with null. The refusal must be the same
    // when the caller wants no details.
    for (const auto& item : refused)
    {
        // A new object for each case, so a code left by an earlier refusal cannot satisfy the
        // checks.
        CErrorInfo errorInfo;
        EXPECT_FALSE(item.access.ApplyTo(item.gateway, stamp.get(), ErrorCode::kBadParameter, &errorInfo)) << item.what;
        EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kBadParameter) << item.what;
        // An ASSERT, because the next line dereferences the producer.
        ASSERT_NE(errorInfo.GetProducer(), nullptr) << item.what;
        EXPECT_EQ(errorInfo.GetProducer()->GetProducerName(), "RegistryUnderTest");
        EXPECT_FALSE(item.access.ApplyTo(item.gateway, stamp.get(), ErrorCode::kBadParameter, nullptr)) << item.what;
    }
    // Without a stamp the code is still reported, and the error info simply has no producer.
    CErrorInfo unstamped;
    EXPECT_FALSE(CLayerParameterAccess::SetValue(axisId, &small, 1).ApplyTo(&gateway, nullptr, ErrorCode::kBadParameter,
                                                                             &unstamped));
    EXPECT_EQ(unstamped.GetErrorCode(), ErrorCode::kBadParameter);
    EXPECT_EQ(unstamped.GetProducer(), nullptr);
}

TEST(LayerParameterAccess, HandsEachKindToTheSameOperationBelow)
{
    CRecordingManager manager;
    const CStdStr nodeId = "NodeId";
    const uint8_t data = 3;
    uint8_t buffer = 0;
    const CStdStr text = "5";
    CStdStr read;
    const struct
    {
        CLayerParameterAccess access;
        const char* operation;
        // The address that must arrive below: the data or buffer for the value kinds, the string
        // object for the text kinds.
        const void* value;
    } cases[] = {
        {CLayerParameterAccess::SetValue(nodeId, &data, 1), "SetLayerParameter", &data},
        {CLayerParameterAccess::SetText(nodeId, text), "SetLayerParameterText", &text},
        {CLayerParameterAccess::GetValue(nodeId, &buffer, 1), "GetLayerParameter", &buffer},
        {CLayerParameterAccess::GetText(nodeId, &read), "GetLayerParameterText", &read},
    };
    for (const auto& item : cases)
    {
        // Removes the previous case's call. The size check then proves that exactly one operation
        // ran, and index 0 belongs to this case.
        manager.m_calls.clear();
        EXPECT_TRUE(item.access.ApplyTo(manager, Layer::Interface, 0x10002, nullptr));
        // Stops here if nothing was recorded, since the lines below index the first element.
        ASSERT_EQ(manager.m_calls.size(), 1u);
        EXPECT_STREQ(manager.m_calls[0].operation, item.operation);
        EXPECT_EQ(manager.m_calls[0].layer, Layer::Interface);
        EXPECT_EQ(manager.m_calls[0].handle, 0x10002u);
        EXPECT_EQ(manager.m_calls[0].name, nodeId);
        EXPECT_EQ(manager.m_calls[0].value, item.value);
    }
}
