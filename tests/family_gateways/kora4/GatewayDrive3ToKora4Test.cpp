// The Drive 3 gateways of Kora4 and Quel: on the simulated drive over "ZELTO SERIAL V2" they hand
// the Drive level's commands down with one pair of trace lines and read the vendor id from the
// identity object; on an "EtherCAT-CoE" device (a stand-in DCS layer) their own level serves the
// ESC registers, the EtherCAT state machine, the application-layer status and the SII words.
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/Command_KMX_EtherCat.h"
#include "kmx/gateways/GatewayDrive3ToKora4.h"
#include "kmx/gateways/GatewayDrive3ToQuel.h"
#include "tests/family_gateways/kora4/EtherCatDcsManagerFake.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/support/KmxTraceLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using KmxCommandId::CanOpen::kGetObject;
using KmxCommandId::Scanning::kReadVendorId;

using KmxCommandId::EtherCat::kReadEscRegister;
using KmxCommandId::EtherCat::kWriteEscRegister;
constexpr uint32_t kInitEsm = 0x60011;
constexpr uint32_t kChangeEsmState = 0x60012;
using KmxCommandId::EtherCat::kReadApplicationLayerStatus;
using KmxCommandId::EtherCat::kReadApplicationLayerStatusCode;
using KmxCommandId::EtherCat::kGetEsmState;
using KmxCommandId::EtherCat::kReadSoftwareVersion;
using KmxCommandId::EtherCat::kReadHardwareVersion;
using KmxCommandId::EtherCat::kReadApplicationNumber;
using KmxCommandId::EtherCat::kReadApplicationVersion;
constexpr uint32_t kEtherCatReadVendorId = 0x60025;
constexpr uint32_t kSimulatedVendorId = 0x000000FB;

// The four commands that each read a single word of the SII. They share their failure behaviour,
// so the tests loop over them.
const uint32_t kVersionWordIds[] = {kReadSoftwareVersion, kReadHardwareVersion, kReadApplicationNumber,
                                    kReadApplicationVersion};

// The code starts at 0, so 0 is also the answer when the command supplies none.
uint32_t ErrorCodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

template <class TValue>
TValue ReturnOf(const CCommandRoot& command, int index)
{
    // Starts at zero, so a zero result alone does not show that the command set the value; the
    // tests check the result of the run as well.
    TValue value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

std::vector<uint8_t> ReturnBytesOf(const CCommandRoot& command, int index)
{
    // Takes the size from the command itself, so comparing the bytes also checks the length that
    // was returned.
    std::vector<uint8_t> bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

template <class TValue>
void SetInputOf(CCommandRoot& command, int index, TValue value)
{
    // A fatal check needs a function returning void, and it leaves only this helper: the calling
    // test goes on, though it is marked as failed.
    ASSERT_TRUE(command.SetParameterData(index, &value, sizeof(value))) << "input " << index;
}
}

// --- On the simulated drive over "ZELTO SERIAL V2".

template <class TGateway>
using GatewayDrive3ToKora4Test = CKora4GatewaySimulatorTest<TGateway>;

using Drive3Gateways = ::testing::Types<CGatewayDrive3ToKora4, CGatewayDrive3ToQuel>;
// Both Drive 3 classes run through every typed test below.
TYPED_TEST_SUITE(GatewayDrive3ToKora4Test, Drive3Gateways);

TYPED_TEST(GatewayDrive3ToKora4Test, ACommandOfTheDriveLevelWritesOnePairOfTraceLinesNamingTheDrive3Class)
{
    CCommand_KMX_CanOpen command(kGetObject);
    this->SetInput(command, 0, uint16_t{0x1018});
    this->SetInput(command, 1, uint8_t{1});
    this->SetInput(command, 2, uint32_t{4});
    // Runs twice on one command object, so the second pass shows that a used command can be
    // executed again with the same single pair of trace lines.
    for (int run = 0; run < 2; ++run)
    {
        const std::string output = this->RunTracedToSuccess(command);
        EXPECT_EQ(this->template Return<uint32_t>(command, 0), kSimulatedVendorId);
        // The excluded names cover both lower levels and "Quel", so the Quel gateway too has to
        // trace under the Kora4 class name.
        ExpectOneTracePair(output, "Cmd;IN;Idle;CGatewayDrive3ToKora4;GetObject",
                           "Cmd;OUT;OK;CGatewayDrive3ToKora4;GetObject",
                           {"CGatewayDrive2ToKora4", "CGatewayDriveToKora4", "Quel"});
    }
}

TYPED_TEST(GatewayDrive3ToKora4Test, OffEtherCatTheVendorIdIsTheIdentityObjectAtBothLevels)
{
    // Two different commands lead to the same value here: the EtherCAT one, served by the Drive 3
    // level, and the scanning one, which the Drive level also knows.
    CCommand_KMX_EtherCat etherCatVendorId(kEtherCatReadVendorId);
    EXPECT_EQ(this->Run(this->m_gateway, etherCatVendorId), 1);
    EXPECT_EQ(etherCatVendorId.GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(this->template Return<uint32_t>(etherCatVendorId, 0), kSimulatedVendorId);

    CCommand_KMX_Scanning readVendorId(kReadVendorId);
    EXPECT_EQ(this->Run(this->m_gateway, readVendorId), 1);
    EXPECT_EQ(readVendorId.GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(this->template Return<uint32_t>(readVendorId, 0), kSimulatedVendorId);
}

TYPED_TEST(GatewayDrive3ToKora4Test, OffEtherCatTheVersionWordsFailWithoutAnErrorCode)
{
    for (uint32_t id : kVersionWordIds)
    {
        CCommand_KMX_EtherCat command(id);
        EXPECT_EQ(this->Run(this->m_gateway, command), 0) << std::hex << id;
        EXPECT_EQ(command.GetStatus(), CommandStatus::Failed) << std::hex << id;
        // There is no error code to go by: a caller can recognise the refusal only by the result 0
        // and the failed status, and the returned word reads as 0.
        EXPECT_EQ(this->ErrorCodeOf(command), 0u) << std::hex << id;
        EXPECT_EQ(this->template Return<uint16_t>(command, 0), 0u) << std::hex << id;
    }
}

// --- On an "EtherCAT-CoE" device.

class GatewayDrive3ToKora4EtherCatTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kHandle = 0x30001;

    int Run(CCommandRoot& command)
    {
        // The gateway is attached only for the one call and detached afterwards, so the command
        // keeps no pointer to it.
        command.SetGateway(&m_gateway);
        const int result = command.Execute(&m_device, kHandle, 0);
        command.SetGateway(nullptr);
        return result;
    }

    // GoogleTest builds a new fixture for each test, so the registers and the recorded traffic
    // start out empty every time.
    CEtherCatDcsManagerFake m_device;
    // The Quel class is the one exercised here, yet the error producer checked further down
    // carries the Kora4 name.
    CGatewayDrive3ToQuel m_gateway;
};

TEST_F(GatewayDrive3ToKora4EtherCatTest, VersionWordsAndVendorIdAreTheWordsOfTheSii)
{
    // Each word has a value of its own, so reading a neighbouring word would show. The words 0x08
    // and 0x09 form the vendor id with the low word first: 0x00FB and 0x0100 give 0x010000FB. The
    // high word is not zero, so a read of only two bytes would fail.
    m_device.SetSiiWord(0x08, 0x00FB);
    m_device.SetSiiWord(0x09, 0x0100);
    m_device.SetSiiWord(0x0A, 0x1111);
    m_device.SetSiiWord(0x0B, 0x2222);
    m_device.SetSiiWord(0x0C, 0x3333);
    m_device.SetSiiWord(0x0D, 0x4444);
    const struct
    {
        uint32_t id;
        uint16_t value;
    } cases[] = {{kReadSoftwareVersion, 0x4444},
                 {kReadHardwareVersion, 0x2222},
                 {kReadApplicationNumber, 0x1111},
                 {kReadApplicationVersion, 0x3333}};
    for (const auto& item : cases)
    {
        CCommand_KMX_EtherCat command(item.id);
        EXPECT_EQ(Run(command), 1) << std::hex << item.id;
        EXPECT_EQ(command.GetStatus(), CommandStatus::Successful) << std::hex << item.id;
        EXPECT_EQ(ReturnOf<uint16_t>(command, 0), item.value) << std::hex << item.id;
    }

    // The vendor id is SII word 0x08 with 4 bytes, for the EtherCat command and the Drive level's.
    CCommand_KMX_EtherCat etherCatVendorId(kEtherCatReadVendorId);
    EXPECT_EQ(Run(etherCatVendorId), 1);
    EXPECT_EQ(ReturnOf<uint32_t>(etherCatVendorId, 0), 0x010000FBu);
    CCommand_KMX_Scanning readVendorId(kReadVendorId);
    // The Drive level's command must give the SII value as well, not the identity object it uses
    // off EtherCAT.
    EXPECT_EQ(Run(readVendorId), 1);
    EXPECT_EQ(ReturnOf<uint32_t>(readVendorId, 0), 0x010000FBu);
}

TEST_F(GatewayDrive3ToKora4EtherCatTest, AStackNameThatDiffersInLetterCaseIsNotEtherCat)
{
    // Only the last three letters differ in case, which must be enough for the gateway to treat
    // the device as not being on EtherCAT.
    m_device.m_stackName = "EtherCAT-coe";
    for (uint32_t id : kVersionWordIds)
    {
        CCommand_KMX_EtherCat command(id);
        EXPECT_EQ(Run(command), 0) << std::hex << id;
        EXPECT_EQ(command.GetStatus(), CommandStatus::Failed) << std::hex << id;
        EXPECT_EQ(ErrorCodeOf(command), 0u) << std::hex << id;
    }
    // No register was read or written, so the name is judged before any SII access is tried.
    EXPECT_EQ(m_device.CountCommands(CEtherCatDcsManagerFake::kReadRegister), 0u);
    EXPECT_EQ(m_device.CountCommands(CEtherCatDcsManagerFake::kWriteRegister), 0u);
}

TEST_F(GatewayDrive3ToKora4EtherCatTest, ApplicationLayerStatusIsTwoBytesOfItsRegister)
{
    // The low byte comes first, so {0x08, 0x00} reads as 0x0008.
    m_device.m_registers[0x0130] = {0x08, 0x00};
    m_device.m_registers[0x0134] = {0x1D, 0x00};
    CCommand_KMX_EtherCat status(kReadApplicationLayerStatus);
    EXPECT_EQ(Run(status), 1);
    EXPECT_EQ(ReturnOf<uint16_t>(status, 0), 0x0008u);
    CCommand_KMX_EtherCat statusCode(kReadApplicationLayerStatusCode);
    EXPECT_EQ(Run(statusCode), 1);
    EXPECT_EQ(statusCode.GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReturnOf<uint16_t>(statusCode, 0), 0x001Du);

    // A read that delivers another count is an internal error of this gateway.
    m_device.m_reportedLengths[0x0134] = 1;
    CCommand_KMX_EtherCat shortRead(kReadApplicationLayerStatusCode);
    EXPECT_EQ(Run(shortRead), 0);
    EXPECT_EQ(shortRead.GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(shortRead), ErrorCode::kInternal);
    // Fatal, because the next line dereferences the producer.
    ASSERT_NE(shortRead.GetResultErrorInfo()->GetProducer(), nullptr);
    EXPECT_EQ(shortRead.GetResultErrorInfo()->GetProducer()->GetProducerName(), "GatewayDrive3ToKora4");
}

TEST_F(GatewayDrive3ToKora4EtherCatTest, EscRegistersAreReadAndWrittenWithTheLengthAsked)
{
    m_device.m_registers[0x0010] = {0x34, 0x12};
    CCommand_KMX_EtherCat read(kReadEscRegister);
    SetInputOf(read, 0, uint16_t{0x0010});
    SetInputOf(read, 1, uint16_t{4});
    EXPECT_EQ(Run(read), 1);
    EXPECT_EQ(ReturnOf<uint16_t>(read, 0), 4u);
    EXPECT_EQ(ReturnBytesOf(read, 1), (std::vector<uint8_t>{0x34, 0x12, 0x00, 0x00}));

    // The length input is left unset and counts as 0. That is a valid request: it succeeds and
    // returns no bytes.
    CCommand_KMX_EtherCat empty(kReadEscRegister);
    SetInputOf(empty, 0, uint16_t{0x0010});
    EXPECT_EQ(Run(empty), 1);
    EXPECT_EQ(empty.GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReturnOf<uint16_t>(empty, 0), 0u);
    EXPECT_TRUE(ReturnBytesOf(empty, 1).empty());

    // "data" is cut or filled with zeros to "length".
    const struct
    {
        uint16_t length;
        std::vector<uint8_t> data;
        std::vector<uint8_t> written;
    } writes[] = {{4, {0xAA, 0xBB}, {0xAA, 0xBB, 0x00, 0x00}}, {1, {0x01, 0x02, 0x03}, {0x01}}};
    for (const auto& item : writes)
    {
        CCommand_KMX_EtherCat write(kWriteEscRegister);
        SetInputOf(write, 0, uint16_t{0x0120});
        SetInputOf(write, 1, item.length);
        ASSERT_TRUE(write.SetParameterData(2, item.data.data(), static_cast<uint32_t>(item.data.size())));
        EXPECT_EQ(Run(write), 1);
        EXPECT_EQ(ReturnOf<uint16_t>(write, 0), item.length);
        // Guards the calls to back(), which are undefined on an empty vector.
        ASSERT_FALSE(m_device.m_registerWrites.empty());
        EXPECT_EQ(m_device.m_registerWrites.back().address, 0x0120);
        EXPECT_EQ(m_device.m_registerWrites.back().data, item.written);
    }
}

TEST_F(GatewayDrive3ToKora4EtherCatTest, StateMachineCommandsReachTheDeviceCommandsInOrder)
{
    CCommand_KMX_EtherCat initEsm(kInitEsm);
    std::vector<std::vector<uint8_t>> expected;
    for (int index = 0; index < 10; ++index)
    {
        // The parameters differ in size: 4 bytes for the indexes 0 to 2, 16 for 7 and 8, and 8 for
        // the others.
        const uint32_t size = index < 3 ? 4 : (index == 7 || index == 8 ? 16 : 8);
        std::vector<uint8_t> value(size);
        for (uint32_t offset = 0; offset < size; ++offset)
        {
            // Gives every byte of the ten parameters a different value other than zero. Index 7
            // runs from 0x71 to 0x80 and index 8 goes on at 0x81, so swapped parameters or shifted
            // bytes cannot go unnoticed.
            value[offset] = static_cast<uint8_t>(index * 0x10 + offset + 1);
        }
        ASSERT_TRUE(initEsm.SetParameterData(index, value.data(), size)) << index;
        expected.push_back(value);
    }
    EXPECT_EQ(Run(initEsm), 1);
    EXPECT_EQ(initEsm.GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ErrorCodeOf(initEsm), 0u);
    EXPECT_EQ(ReturnOf<uint32_t>(initEsm, 0), 0u);
    // Compares number, order, sizes and contents of the parameters in one step.
    EXPECT_EQ(m_device.m_initEsmInputs, expected);

    CCommand_KMX_EtherCat changeState(kChangeEsmState);
    SetInputOf(changeState, 0, uint16_t{2});
    EXPECT_EQ(Run(changeState), 1);
    EXPECT_EQ(changeState.GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReturnOf<uint32_t>(changeState, 0), 0u);
    // Exactly one request arrived, carrying the state unchanged.
    EXPECT_EQ(m_device.m_requestedEsmStates, (std::vector<uint16_t>{2}));
}

TEST_F(GatewayDrive3ToKora4EtherCatTest, GetEsmStateAnswersTheStateAndTheCodeOfItsError)
{
    m_device.m_esmState = 4;
    CCommand_KMX_EtherCat command(kGetEsmState);
    EXPECT_EQ(Run(command), 1);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReturnOf<uint16_t>(command, 0), 4u);
    EXPECT_EQ(ReturnOf<uint32_t>(command, 1), 0u);

    m_device.m_esmError = 0x35000003;
    CCommand_KMX_EtherCat failing(kGetEsmState);
    EXPECT_EQ(Run(failing), 0);
    EXPECT_EQ(failing.GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(failing), 0x35000003u);
    EXPECT_EQ(ReturnOf<uint32_t>(failing, 1), 0x35000003u);

    // Without a device command set layer there is nothing to ask: failed, without an error code.
    CCommand_KMX_EtherCat probe(kGetEsmState);
    // Set up by hand because Run hands over m_device, while this case needs a null manager.
    probe.SetGateway(&m_gateway);
    probe.Execute(nullptr, 0, 0);
    EXPECT_EQ(probe.GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(probe), 0u);
}
