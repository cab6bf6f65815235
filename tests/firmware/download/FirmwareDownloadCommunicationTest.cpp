// The download communication over a scripted communication model: names, settings, raw RS232
// bytes, object access and the segmented write, and the layer settings the commands carry.
#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/command/ParameterSet.h"
#include "core/error/ErrorInfo.h"
#include "firmware/download/DeviceFirmwareDownloadCommunication.h"
#include "kmx/VirtualDeviceCommunicationModelBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

namespace
{
// One command as the model received it. The inputs are copied before the model writes its answer,
// so they show what was sent and not what came back.
struct SExecuted
{
    uint32_t id = 0;
    uint32_t handle = 0;
    std::vector<std::vector<uint8_t>> inputs;
    // Number of layer sets on the command's stack when it was executed; 0 means it travelled
    // without layer settings.
    size_t layerSets = 0;
};

// Stands in for the device side: it answers from its public fields and keeps each settings write
// and each command, so a test sets the fields, makes a call and then looks at what arrived.
class CScriptedModel : public CVirtualDeviceCommunicationModelBase
{
public:
    bool GetInterfaceName(uint32_t, CStdStr* name, CErrorInfo*) override
    {
        *name = m_interface;
        // The name is filled in even when the call reports failure, so a caller has to go by the
        // return value.
        return m_namesOk;
    }
    bool GetProtocolStackName(uint32_t, CStdStr* name, CErrorInfo*) override
    {
        *name = "ZELTO SERIAL V2";
        return m_namesOk;
    }
    bool GetGatewayHandle(uint32_t handle, uint32_t* gatewayHandle, CErrorInfo*) override
    {
        *gatewayHandle = handle + 100;
        // The offset keeps the two handles apart: handle 7 gives gateway 107.
        return true;
    }
    bool GetProtocolStackSettings(uint32_t, uint32_t* baudrate, uint32_t* timeout, CErrorInfo*) override
    {
        *baudrate = m_baudrate;
        *timeout = m_timeout;
        return true;
    }
    bool SetProtocolStackSettings(uint32_t, uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo*) override
    {
        // The flag is stored as 1 or 0 so that a whole write compares as one row of numbers.
        m_settingsWrites.push_back({baudrate, timeout, changeOnly ? 1u : 0u});
        // Taking over the written values lets the next settings read return them, which the test
        // of successive changes depends on.
        m_baudrate = baudrate;
        m_timeout = timeout;
        return true;
    }
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t) override
    {
        // Must come before the switch, which fills return parameters on the same command.
        SExecuted executed{command->GetCommandId(), handle, {}, command->GetLayerParameterStack()->GetSetCount()};
        for (int i = 0; i < command->GetParameterCount(); ++i)
        {
            const auto bytes = command->GetParameterBytes(i);
            executed.inputs.emplace_back(bytes.begin(), bytes.end());
        }
        m_executed.push_back(executed);
        // Only commands that return data are listed; others, such as the object write 0x10002, get
        // just a result.
        switch (command->GetCommandId())
        {
        case 2: // RS232 ReadData
        case 0x10001: // GetObject
            command->SetReturnParameterData(0, m_answer.data(), static_cast<uint32_t>(m_answer.size()));
            break;
        case 1: // RS232 WriteData
            command->SetReturnParameterData(0, &m_written, sizeof(m_written));
            break;
        // The count of written bytes is return parameter 2 here, while the RS232 write returns it
        // as parameter 0.
        case 0x90015:
            command->SetReturnParameterData(2, &m_written, sizeof(m_written));
            break;
        default:
            break;
        }
        CErrorInfo error;
        error.SetError(m_errorCode);
        // Error info is attached only for a nonzero code, so a successful command carries none.
        // The object read test needs this to show that the caller's code stays as it was.
        command->SetResult(m_errorCode == 0, m_errorCode != 0 ? &error : nullptr);
        return m_errorCode == 0;
    }

    std::string m_interface = "RS232";
    bool m_namesOk = true;
    uint32_t m_baudrate = 115200;
    uint32_t m_timeout = 500;
    std::vector<std::vector<uint32_t>> m_settingsWrites;
    // Reply bytes for both RS232 reads and object reads; its length is the number of bytes that
    // arrive.
    std::vector<uint8_t> m_answer;
    uint32_t m_written = 0;
    // Any nonzero value makes every command fail with this code, though return data is still
    // filled in.
    uint32_t m_errorCode = 0;
    // Grows through the whole test and is not cleared, so checks look at the last entry or the
    // total.
    std::vector<SExecuted> m_executed;
};

class DownloadCommunicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_communication.SetCommunicationModel(&m_model);
        m_communication.SetHandle(7);
    }

    // Declared before the communication that points to it, so it is destroyed after it.
    CScriptedModel m_model;
    CDeviceFirmwareDownloadCommunication m_communication;
};

TEST_F(DownloadCommunicationTest, InterfaceNamesAreComparedExactly)
{
    // The near misses rule out comparisons that ignore case, match a prefix or trim spaces.
    for (const auto& [name, rs232, usb] : {std::tuple{"RS232", true, false}, std::tuple{"rs232", false, false},
                                          std::tuple{"RS2320", false, false}, std::tuple{"USB", false, true},
                                          std::tuple{"USB ", false, false}})
    {
        SCOPED_TRACE(name);
        m_model.m_interface = name;
        EXPECT_EQ(m_communication.IsRS232Interface(), rs232);
        EXPECT_EQ(m_communication.IsUSBInterface(), usb);
        uint8_t byte = 0;
        m_model.m_answer = {0x79};
        EXPECT_EQ(m_communication.ReadByte(byte, nullptr), rs232 ? 1 : 0);
        // m_written is still 0, so even on RS232 the command goes out and the call fails. The
        // RS232 row therefore adds two commands, one read and one write, and the other four rows
        // add none.
        EXPECT_EQ(m_communication.WriteByte(0x7F, nullptr), 0) << "the port wrote nothing";
    }
    // Refused transfers send nothing.
    EXPECT_EQ(m_model.m_executed.size(), 2u);
    m_model.m_namesOk = false;
    EXPECT_FALSE(m_communication.IsRS232Interface());
    EXPECT_EQ(m_communication.GetGatewayHandle(), 107u);
}

TEST_F(DownloadCommunicationTest, RawBytesAnswerOnlyWhenEveryByteTravelled)
{
    // The 0xEE filling makes untouched bytes visible: after a three-byte answer the fourth reads
    // 0, so the rest of the buffer was cleared.
    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    m_model.m_answer = {1, 2, 3};
    uint32_t code = 0xABCD;
    EXPECT_EQ(m_communication.ReadData(buffer, 4, &code), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{1, 2, 3, 0}));
    // The short read fails, yet the code goes from 0xABCD to 0: a missing byte is told by the
    // return value alone.
    EXPECT_EQ(code, 0u);
    m_model.m_answer = {9, 8, 7, 6, 5};
    EXPECT_EQ(m_communication.ReadData(buffer, 4, nullptr), 0) << "more bytes than asked";
    m_model.m_answer = {9, 8, 7, 6};
    EXPECT_EQ(m_communication.ReadData(buffer, 4, nullptr), 1);

    const uint8_t data[3] = {0x11, 0x22, 0x33};
    m_model.m_written = 2;
    EXPECT_EQ(m_communication.WriteData(data, 3, nullptr), 0);
    m_model.m_written = 3;
    EXPECT_EQ(m_communication.WriteData(data, 3, nullptr), 1);
    EXPECT_EQ(m_model.m_executed.back().inputs[0], (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    EXPECT_EQ(m_model.m_executed.back().handle, 7u);
    EXPECT_EQ(m_model.m_executed.back().layerSets, 0u) << "raw bytes carry no layer settings";

    // The answer still holds four bytes, enough for the request, so the failure comes from the
    // error code alone.
    m_model.m_errorCode = 0x20000001;
    EXPECT_EQ(m_communication.ReadData(buffer, 4, &code), 0);
    EXPECT_EQ(code, 0x20000001u);
}

TEST_F(DownloadCommunicationTest, SettingsKeepTheOtherValueAndSkipAWriteOfTheValueInForce)
{
    // 500 and 115200 are the model's starting values, so both calls succeed without a write.
    EXPECT_EQ(m_communication.SetTimeout(500), 1);
    EXPECT_EQ(m_communication.SetBaudrate(115200), 1);
    EXPECT_TRUE(m_model.m_settingsWrites.empty());
    EXPECT_EQ(m_communication.SetTimeout(2000), 1);
    EXPECT_EQ(m_communication.SetBaudrate(9600), 1);
    // Each setter fills in the value it was not given from the model: the timeout change carries
    // 115200, and the later baudrate change carries the new 2000. The last 1 is the changeOnly
    // flag.
    EXPECT_EQ(m_model.m_settingsWrites,
              (std::vector<std::vector<uint32_t>>{{115200, 2000, 1}, {9600, 2000, 1}}));
    uint32_t value = 0;
    EXPECT_EQ(m_communication.GetTimeout(value), 1);
    EXPECT_EQ(value, 2000u);

    // Without a model or handle the calls return 0; the gateway handle is 0 too, not an offset
    // from the handle.
    CDeviceFirmwareDownloadCommunication unbound;
    EXPECT_EQ(unbound.GetBaudrate(value), 0);
    EXPECT_EQ(unbound.GetHandle(), 0u);
    EXPECT_EQ(unbound.GetGatewayHandle(), 0u);
    uint16_t mode = 0;
    EXPECT_EQ(unbound.GetPortMode(mode), 0);
    EXPECT_EQ(unbound.WriteObject(0x1F51, 1, "", 1, nullptr), 0);
}

TEST_F(DownloadCommunicationTest, ObjectsAndSegmentsCarryTheBoundLayerSettings)
{
    CLayerParameterStack stack;
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Device);
    const uint8_t nodeId = 5;
    set->AddEntry("NodeId", &nodeId, sizeof(nodeId));
    set->SetValue("NodeId", &nodeId, sizeof(nodeId));
    // The stack takes ownership and the local pointer is empty afterwards. This one set is what
    // the layerSets checks below count.
    stack.AddLayerParameterSet(std::move(set));
    m_communication.SetLayerParameterStack(stack);

    m_model.m_answer = {0x34, 0x12};
    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    uint32_t code = 0xABCD;
    // Two bytes for a four-byte buffer is a success here, with the rest zeroed, whereas a raw read
    // of that kind fails.
    EXPECT_EQ(m_communication.ReadObject(0x1018, 2, buffer, 4, &code), 1);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{0x34, 0x12, 0, 0}));
    EXPECT_EQ(code, 0xABCDu) << "a result without error info leaves the code";
    EXPECT_EQ(m_model.m_executed.back().id, 0x10001u);
    EXPECT_EQ(m_model.m_executed.back().layerSets, 1u);

    const uint8_t value = 1;
    EXPECT_EQ(m_communication.WriteObject(0x1F51, 1, &value, 1, &code), 1);
    EXPECT_EQ(m_model.m_executed.back().id, 0x10002u);
    EXPECT_EQ(m_model.m_executed.back().inputs[2], std::vector<uint8_t>{1});

    EXPECT_EQ(m_communication.InitiateSegmentedWrite(0x1F50, 1, 510), 1);
    EXPECT_EQ(m_model.m_executed.back().id, 0x90014u);
    // The total length travels as four bytes, lowest first: 510 is 0x1FE, giving FE 01 00 00.
    EXPECT_EQ(m_model.m_executed.back().inputs[2], (std::vector<uint8_t>{0xFE, 0x01, 0, 0}));
    // The control byte holds the toggle in bit 0 and the last-segment mark in bit 1: toggle 1 and
    // last 1 give 1 + 2 = 3. A toggle of 2 adds nothing, so the final row gives 0.
    for (const auto& [toggle, last, control] : {std::tuple{1, 1, 3}, std::tuple{0, 1, 2}, std::tuple{1, 0, 1},
                                                std::tuple{2, 0, 0}})
    {
        // Equal to the four bytes sent, so the segment counts as fully written.
        m_model.m_written = 4;
        uint32_t written = 0;
        EXPECT_EQ(m_communication.SegmentedWrite(toggle, last, "abcd", 4, written), 1);
        EXPECT_EQ(written, 4u);
        EXPECT_EQ(m_model.m_executed.back().inputs[0], std::vector<uint8_t>{static_cast<uint8_t>(control)});
        EXPECT_EQ(m_model.m_executed.back().layerSets, 1u);
    }

    // With error info present the object calls do replace the caller's code, unlike the successful
    // read above.
    m_model.m_errorCode = 0x06020000;
    EXPECT_EQ(m_communication.ReadObject(0x2100, 1, buffer, 4, &code), 0);
    EXPECT_EQ(code, 0x06020000u);
    EXPECT_EQ(m_communication.WriteObject(0x2100, 1, buffer, 4, &code), 0);
    EXPECT_EQ(code, 0x06020000u);
}
} // namespace
