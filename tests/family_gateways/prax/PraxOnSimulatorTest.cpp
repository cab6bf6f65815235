// The simulated Prax servo reached through the KMX manager on "SERVO" over "ZELTO SERIAL V2":
// on "RS232" its own state words, the parameter words refused while enabled, its identity, and
// "save"/"load" across reboots, during which it hears nothing; on "IPC", whose open starts the
// simulator itself.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "core/settings/SettingsKey.h"
#include "drivers/ports/IpcInfoHandling.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/family_gateways/torv/VintoAndTorvTestCommands.h"
#include "tests/support/TemporaryRuntimeFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{
using namespace KmxCommandId;

// It is both the reset time handed to the simulator and the lower bound of the reboot waits, so
// the two cannot drift apart.
constexpr uint32_t kResetMilliseconds = 400;

// Copies the whole model file into a string through the stream buffer. A file that cannot be
// opened gives an empty text here, not a failure.
std::string PraxModelText()
{
    std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/prax.sim");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A SERVO "PRAX" handle of a KMX manager, with the node id that every Prax device command names.
class CPraxServoHandle
{
public:
    // Closed on the manual clock, so that the close's own waits take no real time.
    ~CPraxServoHandle()
    {
        // The manager is null before Open and again after Close, so a handle that was closed by
        // hand is not closed a second time.
        if (m_manager)
        {
            CManualClockScope clock;
            Close();
        }
    }

    void Close()
    {
        // Needs an opened manager, which it dereferences unchecked. Resetting the pointer
        // afterwards tells the destructor that nothing is left to close.
        CErrorInfo errorInfo;
        EXPECT_TRUE(m_manager->CloseAllDevices(&errorInfo)) << std::hex << errorInfo.GetErrorCode();
        m_manager.reset();
    }

    // The order matters: the interface is added before the device is opened on it, and the node id
    // needs the handle that the open returns. The ASSERT macros return only from this method, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Open(const char* interfaceName, const std::string& port)
    {
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x4B38);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface("SERVO", "PRAX", "ZELTO SERIAL V2", interfaceName, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice("SERVO", "PRAX", "ZELTO SERIAL V2", interfaceName, port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
        const uint8_t nodeId = 1;
        ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &nodeId, 1, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
    }

    // The comma fold runs from left to right, so the first argument becomes input 0, the second
    // input 1, and so on. The result of ExecuteCommand is not looked at: callers judge the status
    // and error code of the returned command, which they own.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(commandId);
        int index = 0;
        (SetKmxInput(*command, index++, inputs), ...);
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        return command;
    }

    // The size input comes from TValue, so callers name the type to choose the object's width:
    // SetObject<uint16_t> sends a size of 2, whatever literal is passed.
    template <class TValue>
    bool SetObject(uint16_t index, uint8_t subIndex, TValue value)
    {
        return Succeeded(*Run(Parameter::kSetObject, index, subIndex, value, static_cast<uint32_t>(sizeof(value))));
    }

    template <class TValue>
    TValue GetObject(uint16_t index, uint8_t subIndex)
    {
        const auto command = Run(Parameter::kGetObject, index, subIndex, static_cast<uint32_t>(sizeof(TValue)));
        // EXPECT records a failed read but does not stop, so the return value is still taken from
        // the command and handed to the caller.
        EXPECT_TRUE(Succeeded(*command)) << std::hex << index << " " << KmxErrorCode(*command);
        return KmxReturn<TValue>(*command, 0);
    }

    static bool Succeeded(const CCommandRoot& command) { return command.GetStatus() == CommandStatus::Successful; }

private:
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_handle = 0;
};

// Each test gets its own simulator process on a pseudo terminal and one opened servo. The
// simulator runs in real time, so the reboot times measured here are real milliseconds.
class PraxOnSimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The model is written through the simulator's helper, and the path it returns goes on the
        // command line after "-cf:".
        const std::string model = m_simulator.WriteFile("prax.sim", PraxModelText());
        ASSERT_TRUE(m_simulator.Start({"--pty", "--register-port", "--reset-time:" + std::to_string(kResetMilliseconds),
                                       "-cf:" + model}));
        std::string port;
        // The first line that the simulator prints is taken as the port name, so it has to be read
        // before the servo can be opened.
        ASSERT_TRUE(m_simulator.ReadLine(port, 5000)) << m_simulator.GetErrorOutput();
        ASSERT_NO_FATAL_FAILURE(m_servo->Open("RS232", port));
    }

    void TearDown() override
    {
        // The servo goes first: closing it runs against a simulator that is still alive.
        m_servo.reset();
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        return m_servo->Run(commandId, inputs...);
    }
    static bool Succeeded(const CCommandRoot& command) { return CPraxServoHandle::Succeeded(command); }

    // Program control 2 reboots the servo; the wait for the reboot polls 0x2003 sub 1 through the
    // silence. Answers the milliseconds that the wait took.
    uint64_t RebootAndWait()
    {
        EXPECT_TRUE(m_servo->SetObject<uint8_t>(0x1F51, 1, 2));
        // The clock is read after the reboot write has been answered, so the result covers the
        // wait alone.
        const uint64_t start = CDvxClock::NowMilliseconds();
        const auto wait = Run(ErrorHandling::kWaitForReboot, uint32_t{8000});
        EXPECT_TRUE(Succeeded(*wait)) << std::hex << KmxErrorCode(*wait);
        return CDvxClock::NowMilliseconds() - start;
    }

    // Members are destroyed in reverse order. If SetUp fails early, the servo still goes before
    // the simulator, and the simulator before the settings root.
    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::unique_ptr<CPraxServoHandle> m_servo = std::make_unique<CPraxServoHandle>();
};
}

TEST_F(PraxOnSimulatorTest, EnableRefusesTheParameterWordsUntilDisabled)
{
    // A freshly started servo reads as disabled, so the enable below is a real change of state.
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetDisableState), 0), 1u);
    const auto enable = Run(StateMachine::kSetEnableState);
    ASSERT_TRUE(Succeeded(*enable)) << std::hex << KmxErrorCode(*enable);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetEnableState), 0), 1u);
    // The same store succeeds after the disable further down, which shows that the refusal comes
    // from the enabled state and not from the command itself.
    const auto store = Run(Parameter::kStore);
    EXPECT_EQ(KmxErrorCode(*store), ErrorCode::kBadDeviceState);
    const auto disable = Run(StateMachine::kSetDisableState);
    ASSERT_TRUE(Succeeded(*disable)) << std::hex << KmxErrorCode(*disable);
    const auto stored = Run(Parameter::kStore);
    EXPECT_TRUE(Succeeded(*stored)) << std::hex << KmxErrorCode(*stored);
    const auto restored = Run(Parameter::kRestore);
    EXPECT_TRUE(Succeeded(*restored)) << std::hex << KmxErrorCode(*restored);
}

// The stop command (4) leaves the servo disabled, which reads as stopping.
TEST_F(PraxOnSimulatorTest, AStopLeavesTheServoStopping)
{
    ASSERT_TRUE(Succeeded(*Run(StateMachine::kSetEnableState)));
    // Reading 0 while enabled proves that the 1 read later is the effect of the stop.
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetStoppingState), 0), 0u);
    const auto stop = Run(StateMachine::kSetStoppingState);
    ASSERT_TRUE(Succeeded(*stop)) << std::hex << KmxErrorCode(*stop);
    // The control word keeps the 4 it was given. That tells a stop from a plain disable, although
    // both leave the servo not enabled.
    EXPECT_EQ(m_servo->GetObject<uint16_t>(0x2000, 0), 4u);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetStoppingState), 0), 1u);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetEnableState), 0), 0u);
}

TEST_F(PraxOnSimulatorTest, IdentityComesFromTheVersionWords)
{
    const auto product = Run(Scanning::kReadProductCode);
    EXPECT_EQ(KmxErrorCode(*product), 0u);
    EXPECT_EQ(KmxReturn<uint32_t>(*product, 0), 0x02200330u);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(Scanning::kReadRevisionNumber), 0), 0x01100440u);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(Scanning::kReadSerialNumber), 0), 0x87654321u);
    const auto name = Run(Scanning::kReadDeviceName);
    ASSERT_TRUE(Succeeded(*name)) << std::hex << KmxErrorCode(*name);
    // The buffer takes the length the command reports. Comparing through c_str() then cuts the
    // text at its first zero byte, so a terminator or padding inside that length does no harm.
    std::string text(name->GetReturnParameterLength(0), '\0');
    name->GetReturnParameterData(0, text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(std::string(text.c_str()), "Prax Servo");
}

TEST_F(PraxOnSimulatorTest, SavedValuesSurviveARebootAndLoadBringsTheDefaultsBack)
{
    // Subindex 3 is written before the store and subindex 2 after it, so one reboot shows both a
    // kept and a lost value.
    ASSERT_TRUE(m_servo->SetObject<uint32_t>(0x2200, 3, 0x12345678));
    const auto stored = Run(Parameter::kStore);
    ASSERT_TRUE(Succeeded(*stored)) << std::hex << KmxErrorCode(*stored);
    // Written after the store: lost with the reboot.
    ASSERT_TRUE(m_servo->SetObject<uint16_t>(0x2200, 2, 0x0707));
    // The servo hears nothing until it is up again.
    EXPECT_GE(RebootAndWait(), kResetMilliseconds);
    EXPECT_EQ(m_servo->GetObject<uint32_t>(0x2200, 3), 0x12345678u);
    EXPECT_EQ(m_servo->GetObject<uint16_t>(0x2200, 2), 0u);
    // The reboot leaves the servo disabled, the state in which the restore below is accepted.
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetDisableState), 0), 1u);

    // The stored value stays until the next reboot after the load.
    const auto restored = Run(Parameter::kRestore);
    ASSERT_TRUE(Succeeded(*restored)) << std::hex << KmxErrorCode(*restored);
    EXPECT_EQ(m_servo->GetObject<uint32_t>(0x2200, 3), 0x12345678u);
    EXPECT_GE(RebootAndWait(), kResetMilliseconds);
    // Only this second reboot brings the default of 0 back; the read before it still gave the
    // stored value.
    EXPECT_EQ(m_servo->GetObject<uint32_t>(0x2200, 3), 0u);
}

TEST_F(PraxOnSimulatorTest, AWrongParameterWordIsRefusedAndStoresNothing)
{
    // This value sits unsaved in the same object that the store test uses. Had the refused word
    // stored anything, the value would outlive the reboot instead of reading 0.
    ASSERT_TRUE(m_servo->SetObject<uint32_t>(0x2200, 3, 0x00C0FFEE));
    EXPECT_FALSE(m_servo->SetObject<uint32_t>(0x2005, 1, 0x64616F6C));
    EXPECT_GE(RebootAndWait(), kResetMilliseconds);
    EXPECT_EQ(m_servo->GetObject<uint32_t>(0x2200, 3), 0u);
}

// The IPC interface's first port is the one configuration file of the folder that the settings
// store names; the open starts the simulator on a pipe of its own.
TEST(PraxOverIpcTest, OpenStartsTheSimulatorAndTheServoAnswers)
{
    CTemporarySettingsRoot settings;
    CTemporaryRuntimeFolder runtime;
    runtime.WriteFile("configurations/prax.sim", PraxModelText());
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, CIpcInfoHandling::kSettingsKey, true);
    ASSERT_NE(key, nullptr);
    // The zero byte is appended as a character, so it counts in the string's length and is written
    // as part of the value.
    ASSERT_TRUE(key->WriteValue("ConfigurationFolder", CSettingsKey::kTypeString,
                                runtime.GetFolder() + "/configurations" + '\0'));
    // A "\0" literal would append nothing, as it reads as an empty C string. A string of one zero
    // byte adds the terminator and also lets the path macro be concatenated.
    ASSERT_TRUE(key->WriteValue("SimulatorPath", CSettingsKey::kTypeString, PRAXSIMULATOR_PATH + std::string(1, '\0')));
    // The child processes are compared with this list, so children that were already there do not
    // disturb the checks.
    const std::vector<int> before = CTemporaryRuntimeFolder::ListChildren();
    // Declared last and so destroyed first: if an assertion ends the test early, the servo closes
    // while the runtime folder and the settings still exist.
    CPraxServoHandle servo;
    ASSERT_NO_FATAL_FAILURE(servo.Open("IPC", "IPC0"));
    EXPECT_EQ(CTemporaryRuntimeFolder::ListChildren().size(), before.size() + 1);
    EXPECT_EQ(KmxReturn<uint32_t>(*servo.Run(Scanning::kReadProductCode), 0), 0x02200330u);
    const auto enable = servo.Run(StateMachine::kSetEnableState);
    ASSERT_TRUE(CPraxServoHandle::Succeeded(*enable)) << std::hex << KmxErrorCode(*enable);
    EXPECT_EQ(KmxReturn<uint32_t>(*servo.Run(StateMachine::kGetEnableState), 0), 1u);
    ASSERT_TRUE(servo.SetObject<uint32_t>(0x2200, 3, 0xA5A5A5A5));
    EXPECT_EQ(servo.GetObject<uint32_t>(0x2200, 3), 0xA5A5A5A5u);
    // The close ends the simulator and reaps it.
    servo.Close();
    // The close has to be explicit, because the destructor would run only after this check.
    // Comparing the whole list, not just its size, also shows that the earlier children are the
    // same.
    EXPECT_EQ(CTemporaryRuntimeFolder::ListChildren(), before);
}
