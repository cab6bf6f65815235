// The simulated Soriv controller with three axes over "ZELTO SERIAL V2" / "RS232": opened through
// the C interface on "DRIVE 3", and through the KMX manager on two "AXIS" handles and a
// "CONTROLLER" handle at once: each axis enables, moves and faults on its own, the history tells
// the controller's and each axis' messages apart, and each level stores at its own selector.
#include "api/Tarvex.h"

#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/KmxManagerFixture.h"
#include "tests/family_gateways/soriv/SorivTestSupport.h"
#include "tests/support/ExportsSimulatorFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using namespace SorivTest;
namespace Ids = KmxCommandId;

namespace
{
std::string SorivModel(CSimulatorProcess& simulator)
{
    // The simulator takes its model as a file named on its command line, so the text has to be
    // written out before the process starts; the returned string goes straight into the -cf:
    // argument.
    return simulator.WriteFile("soriv.sim", SimulatorModelText("soriv.sim"));
}

class SorivExportsTest : public CExportsOnSimulatorTest
{
protected:
    std::string ModelName() const override { return "Soriv"; }
    std::string DeviceName() const override { return "SORIV"; }
};

// Holds three handles on one port and one manager. SetUp must keep its order: the simulator gives
// the port, an interface is added before a device of its kind is opened, and an axis handle gets
// its AxisId before commands run on it.
class SorivThroughKmxManagerTest : public CKmxManagerTest<>
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper leaves only that helper, so this wrapper is what stops
        // SetUp before it opens devices on a port that was never filled in.
        ASSERT_NO_FATAL_FAILURE(
            StartSimulator({"--pty", "--register-port", "-cf:" + SorivModel(m_simulator)}, m_port));
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x5A17);
        for (const char* kind : {"AXIS", "CONTROLLER"})
        {
            CErrorInfo errorInfo;
            ASSERT_TRUE(m_manager->AddDeviceInterface(kind, "SORIV", "ZELTO SERIAL V2", "RS232", &errorInfo))
                << std::hex << errorInfo.GetErrorCode();
        }
        // Looping over the members' addresses lets one body store the handle and tell which axis
        // it serves: &m_axis1 gives 1, the other address gives 2.
        for (uint32_t* handle : {&m_axis1, &m_axis2})
        {
            CErrorInfo errorInfo;
            *handle = m_manager->OpenDevice("AXIS", "SORIV", "ZELTO SERIAL V2", "RS232", m_port, &errorInfo);
            ASSERT_NE(*handle, 0u) << std::hex << errorInfo.GetErrorCode();
            const uint16_t axis = handle == &m_axis1 ? 1 : 2;
            ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Application, *handle, "AxisId", &axis, sizeof(axis),
                                                     &errorInfo))
                << std::hex << errorInfo.GetErrorCode();
        }
        CErrorInfo errorInfo;
        m_controller = m_manager->OpenDevice("CONTROLLER", "SORIV", "ZELTO SERIAL V2", "RS232", m_port, &errorInfo);
        ASSERT_NE(m_controller, 0u) << std::hex << errorInfo.GetErrorCode();
    }

    // The comma fold runs from left to right, so the arguments land in inputs 0, 1, 2 and so on.
    // Callers spell out types, as in int8_t{1}, because SetInput receives the deduced type. The
    // status is left for the caller to check.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t handle, uint32_t commandId, TInputs... inputs)
    {
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(commandId);
        int index = 0;
        (SetInput(*command, index++, inputs), ...);
        m_manager->ExecuteCommand(command.get(), handle, 0);
        return command;
    }

    // Writes through the controller handle, so no axis setting is involved. Input 3 is the byte
    // length of the value's type, 1 for uint8_t and 4 for uint32_t, so the argument's type must
    // match the object's width.
    template <class TValue>
    void SetDeviceObject(uint16_t index, uint8_t subIndex, TValue value)
    {
        auto write = MakeKmxCommand(Ids::CanOpen::kSetObject);
        SetInput(*write, 0, index);
        SetInput(*write, 1, subIndex);
        write->SetParameterData(2, &value, sizeof(value));
        SetInput(*write, 3, static_cast<uint32_t>(sizeof(value)));
        m_manager->ExecuteCommand(write.get(), m_controller, 0);
        ASSERT_EQ(write->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*write);
    }

    void ExpectSuccess(const std::unique_ptr<CCommandRoot>& command)
    {
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
    }

    uint32_t m_axis1 = 0;
    uint32_t m_axis2 = 0;
    uint32_t m_controller = 0;
};
}

TEST_F(SorivExportsTest, ObjectsExpeditedAndSegmentedAndNoNodeId)
{
    DWORD code = 0xABCD;
    DWORD count = 0;
    // Four bytes are the most an expedited CANopen transfer holds; the 100 bytes further down need
    // the segmented form.
    BYTE four[4] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_TRUE(KMX2_SetObject(m_handle, 0x2200, 3, four, 4, &count, &code)) << std::hex << code;
    BYTE back[4] = {};
    DWORD read = 0;
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x2200, 3, back, 4, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::vector<BYTE>(back, back + 4), std::vector<BYTE>(four, four + 4));

    std::vector<BYTE> written(100);
    // The bytes run from 3 to 102 without repeating, so a lost, doubled or swapped segment changes
    // the comparison.
    std::iota(written.begin(), written.end(), BYTE{3});
    EXPECT_TRUE(KMX2_SetObject(m_handle, 0x2201, 0, written.data(), 100, &count, &code)) << std::hex << code;
    EXPECT_EQ(count, 100u);
    std::vector<BYTE> hundred(100, 0xEE);
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x2201, 0, hundred.data(), 100, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 100u);
    EXPECT_EQ(hundred, written);

    // The family declares no "NodeId".
    EXPECT_FALSE(KMX2_SetNodeId(m_handle, 3, &code));
    EXPECT_EQ(code, ErrorCode::kBadParameter);
}

TEST_F(SorivThroughKmxManagerTest, TwoAxesEnableAndMoveAtOnce)
{
    for (uint32_t handle : {m_axis1, m_axis2})
    {
        ExpectSuccess(Run(handle, Ids::OperationMode::kSetOperationMode, int8_t{1}));
        ExpectSuccess(Run(handle, Ids::StateMachine::kSetEnableState));
        EXPECT_EQ(Return<uint32_t>(*Run(handle, Ids::StateMachine::kGetEnableState), 0), 1u);
    }
    // Axis 3 stays where it was.
    auto third = MakeKmxCommand(Ids::StateMachine::kGetDisableState);
    // The command's own AxisId has to win over the handle's. Without it the question would go to
    // axis 1, which was just enabled and would answer 0 instead of 1.
    SetCommandAxis(*third, 3);
    m_manager->ExecuteCommand(third.get(), m_axis1, 0);
    EXPECT_EQ(Return<uint32_t>(*third, 0), 1u);

    ExpectSuccess(Run(m_axis1, Ids::OperationMode::kMoveToPosition, int32_t{2000}, uint32_t{1}, uint32_t{1}));
    ExpectSuccess(Run(m_axis2, Ids::OperationMode::kMoveToPosition, int32_t{-1500}, uint32_t{0}, uint32_t{0}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool reached = false;
    // Polls until both axes report arrival in the same pass. Axis 2 is asked only once axis 1
    // answers nonzero, and the time limit ends the loop too, so reached has to be checked
    // afterwards.
    while (!reached && std::chrono::steady_clock::now() < deadline)
    {
        reached = Return<uint32_t>(*Run(m_axis1, Ids::Motion::kGetMovementState), 0) != 0 &&
                  Return<uint32_t>(*Run(m_axis2, Ids::Motion::kGetMovementState), 0) != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(reached);
    EXPECT_EQ(Return<int32_t>(*Run(m_axis1, Ids::Motion::kGetPositionIs), 0), 2000);
    EXPECT_EQ(Return<int32_t>(*Run(m_axis2, Ids::Motion::kGetPositionIs), 0), -1500);
    for (uint32_t handle : {m_axis1, m_axis2})
    {
        ExpectSuccess(Run(handle, Ids::ErrorHandling::kGotoSafeState));
        EXPECT_EQ(Return<uint32_t>(*Run(handle, Ids::StateMachine::kGetDisableState), 0), 1u);
    }
}

TEST_F(SorivThroughKmxManagerTest, AnAxisErrorFaultsThatAxisAndEntersItsOwnMessage)
{
    ExpectSuccess(Run(m_axis2, Ids::StateMachine::kSetEnableState));
    // 0x5F20 picks who gets the error code written next to 0x5F00: 2 is axis 2 and 0 is the
    // controller. The selector must go first, or the code lands wherever the previous selection
    // pointed.
    SetDeviceObject(0x5F20, 0, uint8_t{2});
    SetDeviceObject(0x5F00, 1, uint32_t{0x2310});
    SetDeviceObject(0x5F20, 0, uint8_t{0});
    SetDeviceObject(0x5F00, 1, uint32_t{0x5530});
    EXPECT_EQ(Return<uint32_t>(*Run(m_axis2, Ids::StateMachine::kGetFaultState), 0), 1u);
    EXPECT_EQ(Return<uint32_t>(*Run(m_axis1, Ids::StateMachine::kGetFaultState), 0), 0u);

    struct SCase
    {
        uint32_t handle;
        uint8_t count;
        uint32_t code;
    };
    // One entry is expected for axis 2, none for axis 1 and one for the controller. With a count
    // of 0, asking for entry 1 must fail and answer code 0.
    const SCase cases[] = {{m_axis2, 1, 0x2310}, {m_axis1, 0, 0}, {m_controller, 1, 0x5530}};
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.handle);
        const auto count = Run(testCase.handle, Ids::ErrorHandling::kGetNbOfDeviceErrors);
        ExpectSuccess(count);
        EXPECT_EQ(Return<uint8_t>(*count, 0), testCase.count);
        const auto code = Run(testCase.handle, Ids::ErrorHandling::kGetDeviceErrorCode, uint8_t{1});
        EXPECT_EQ(code->GetStatus(), testCase.count != 0 ? CommandStatus::Successful : CommandStatus::Failed);
        EXPECT_EQ(Return<uint32_t>(*code, 0), testCase.code);
    }
    ExpectSuccess(Run(m_axis2, Ids::ErrorHandling::kClearDeviceErrors));
    EXPECT_EQ(Return<uint32_t>(*Run(m_axis2, Ids::StateMachine::kGetFaultState), 0), 0u);
}

TEST_F(SorivThroughKmxManagerTest, EachLevelStoresAtItsSelectorAndWaitsWhileTheDeviceIsBusy)
{
    // Sets how long the device stays busy after a store or restore, in milliseconds; the
    // elapsed-time check below relies on the same 300.
    SetDeviceObject(0x5F21, 0, uint32_t{300});
    struct SCase
    {
        uint32_t handle;
        uint32_t id;
        uint8_t selector;
    };
    // The same kStore goes to selector 2 for the controller and 7 for axis 2. The axis rows fit 5
    // plus the axis number: 5 + 2 = 7 and 5 + 1 = 6.
    const SCase cases[] = {{m_controller, Ids::Parameter::kStore, 2},
                           {m_controller, Ids::Parameter::kStoreAll, 1},
                           {m_axis2, Ids::Parameter::kStore, 7},
                           {m_axis1, Ids::Parameter::kRestore, 6}};
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(static_cast<int>(testCase.selector));
        const auto before = std::chrono::steady_clock::now();
        ExpectSuccess(Run(testCase.handle, testCase.id));
        EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
        // Store and restore report through separate objects, 0x2110 and 0x2111, with the selector
        // as sub-index, so reading 1 there shows that this selector was served.
        const auto status = Run(m_controller, Ids::CanOpen::kGetObject,
                                uint16_t{testCase.id == Ids::Parameter::kRestore ? uint16_t{0x2111} : uint16_t{0x2110}},
                                testCase.selector, uint32_t{4});
        EXPECT_EQ(Return<uint32_t>(*status, 0), 1u) << "done";
    }
    ExpectSuccess(Run(m_controller, Ids::ErrorHandling::kGotoSafeState));
}
