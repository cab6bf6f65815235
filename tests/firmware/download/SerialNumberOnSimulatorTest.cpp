// The serial-number handler on the simulated Brel, reached as a firmware download reaches it: the
// device communication bound to the communication model and the KMX handle of a device opened
// over "ZELTO SERIAL V2" on the simulator's pseudo-terminal; every command is recorded.
#include "api/CommunicationModel.h"
#include "api/TarvexApp.h"
#include "firmware/download/DeviceFirmwareDownloadCommunication.h"
#include "firmware/download/TarvexSerialNumberHandler.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/support/ExportsSimulatorFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class SerialNumberOnSimulatorTest : public CExportsOnSimulatorTest
{
protected:
    std::string ModelName() const override { return "Brel"; }
    std::string DeviceName() const override { return "BREL"; }
    // The program commands act at once.
    std::vector<std::string> SimulatorOptions() const override { return {"--program-time:0"}; }

    void SetUp() override
    {
        CExportsOnSimulatorTest::SetUp();
        ASSERT_NE(m_handle, nullptr);
        // The device comes up with its program running; the tests start from a stopped one.
        const BYTE stopped = 0;
        DWORD written = 0;
        DWORD code = 0;
        ASSERT_TRUE(KMX2_SetObject(m_handle, 0x1F51, 1, const_cast<BYTE*>(&stopped), 1, &written, &code));
        m_model = GetTarvexApp().GetExistingCommunicationModel();
        ASSERT_NE(m_model, nullptr);
        m_recorder = std::make_unique<CRecordingCommunicationModel>(*m_model);
        m_communication.SetCommunicationModel(m_recorder.get());
        m_communication.SetHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_handle)));
        m_handler.SetCommunication(&m_communication);
    }

    uint64_t ReadObject(WORD index, BYTE subIndex, DWORD size)
    {
        uint64_t value = 0;
        DWORD read = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, index, subIndex, &value, size, &read, &code)) << std::hex << code;
        return value;
    }

    // The object writes among the recorded commands.
    std::vector<SRecordedCommand> TakeWrites()
    {
        std::vector<SRecordedCommand> writes;
        for (const SRecordedCommand& command : m_recorder->TakeCommands())
        {
            if (IsWriteCommand(command.id))
            {
                writes.push_back(command);
            }
        }
        return writes;
    }

    std::shared_ptr<CCommunicationModel> m_model;
    std::unique_ptr<CRecordingCommunicationModel> m_recorder;
    CDeviceFirmwareDownloadCommunication m_communication;
    CTarvexSerialNumberHandler m_handler;
};

TEST_F(SerialNumberOnSimulatorTest, StoppedProgramGetsOneEightByteWriteOfTheLeadingHexDigits)
{
    for (const auto& [text, value] : {std::pair{"1234", 0x1234ull}, std::pair{"00FF-17-A", 0xFFull}})
    {
        SCOPED_TRACE(text);
        uint32_t code = 0xABCD;
        ASSERT_EQ(m_handler.UpdateSerialNumber(text, &code), 1);
        EXPECT_EQ(code, 0xABCDu);
        const auto writes = TakeWrites();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].index, 0x2100);
        EXPECT_EQ(writes[0].subIndex, 1);
        EXPECT_EQ(writes[0].size, 8u);
        EXPECT_EQ(ReadObject(0x2100, 1, 8), value);
    }
    EXPECT_EQ(ReadObject(0x1F51, 1, 1), 0u);
}

TEST_F(SerialNumberOnSimulatorTest, RunningProgramIsStoppedForTheWriteAndRunsAgain)
{
    const BYTE running = 1;
    DWORD written = 0;
    DWORD code = 0;
    ASSERT_TRUE(KMX2_SetObject(m_handle, 0x1F51, 1, const_cast<BYTE*>(&running), 1, &written, &code));
    ASSERT_EQ(m_handler.UpdateSerialNumber("C0FFEE", nullptr), 1);
    const auto writes = TakeWrites();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].index, 0x1F51);
    EXPECT_EQ(writes[0].data, std::vector<uint8_t>{0});
    EXPECT_EQ(writes[1].index, 0x2100);
    EXPECT_EQ(writes[2].data, std::vector<uint8_t>{1});
    EXPECT_EQ(ReadObject(0x2100, 1, 8), 0xC0FFEEu);
    EXPECT_EQ(ReadObject(0x1F51, 1, 1), 1u);
}

TEST_F(SerialNumberOnSimulatorTest, TextWithoutLeadingHexDigitWritesNothing)
{
    ASSERT_EQ(m_handler.UpdateSerialNumber("1", nullptr), 1);
    uint32_t code = 0;
    EXPECT_EQ(m_handler.UpdateSerialNumber("x1234", &code), 0);
    EXPECT_EQ(code, 0x10000027u);
    m_recorder->TakeCommands();
    EXPECT_EQ(m_handler.UpdateSerialNumber("-5", &code), 0);
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_EQ(ReadObject(0x2100, 1, 8), 1u);
}
} // namespace

namespace
{
// The port mode is reached through the interface layer below the device's handle.
TEST_F(SerialNumberOnSimulatorTest, PortModeOfTheInterfaceBelowTheDevice)
{
    // The recorder has no KMX manager of its own: the model itself.
    m_communication.SetCommunicationModel(m_model.get());
    uint16_t mode = 9;
    ASSERT_EQ(m_communication.GetPortMode(mode), 1);
    EXPECT_EQ(mode, 0);
    ASSERT_EQ(m_communication.SetPortMode(1), 1);
    EXPECT_EQ(m_communication.GetPortMode(mode), 1);
    EXPECT_EQ(mode, 1);
    ASSERT_EQ(m_communication.SetPortMode(0), 1);
    EXPECT_TRUE(m_communication.IsRS232Interface());
    CStdStr stack;
    EXPECT_EQ(m_communication.GetProtocolStackName(stack), 1);
    EXPECT_EQ(stack, "ZELTO SERIAL V2");
    EXPECT_EQ(ReadObject(0x1018, 4, 4), 0x4321u) << "the device still answers in the standard mode";
}
} // namespace
