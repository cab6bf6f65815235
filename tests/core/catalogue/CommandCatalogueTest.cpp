/*
 * Compares the commands of six classes with a table of what they should be, and tries a few of
 * them as a caller would. kGroups says how to build a command of a class and on which layer it
 * lies; kCatalogue lists the ids with their names and parameters. The first three tests hand both
 * tables to the shared checks in commandtest, which find the class of a row by its number. The
 * others take single commands and look at initial values, hidden parameters and buffer lengths.
 */
#include "core/command/Command_I_CAN.h"
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "tests/core/catalogue/CatalogueTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using commandtest::Class;
using commandtest::SCatalogueRow;
using commandtest::SCommandClass;
using commandtest::SUnknownId;

// The values index kGroups, so both lists must keep the same order. A swap would check the rows
// against another class.
enum EGroup
{
    kDevice,
    kCanOpen,
    kStateMachine,
    kErrorHandling,
    kScanning,
    kCan,
};

// Each entry gives the class, the name printed when a check fails, and the layer its commands must
// report, even when they are empty. The position links it to the rows, not the name: kCan is 5 and
// picks the last entry.
const SCommandClass kGroups[] = {
    Class<CCommand_KMX_Device>("Device", 4),
    Class<CCommand_KMX_CanOpen>("CanOpen", 4),
    Class<CCommand_KMX_StateMachine>("StateMachine", 4),
    Class<CCommand_KMX_ErrorHandling>("ErrorHandling", 4),
    Class<CCommand_KMX_Scanning>("Scanning", 4),
    Class<CCommand_I_CAN>("CAN", 1),
};

// A parameter reads as index, name and type; "=" adds an initial value, and hidden marks one left
// out of the written command info. An id means something only together with its class: 0x10001 is
// GetObject for kCanOpen and Transmit CAN-Frame for kCan. Texts are compared exactly, spelling and
// case included. Each class must have at least one row, since the shared checks build a command
// from the first or last row of a class.
const SCatalogueRow kCatalogue[] = {
    {kDevice, 0x40001, "GetVersion", "",
     "0 hardwareVersion:UInt16, 1 softwareVersion:UInt16, 2 applicationNumber:UInt16, 3 applicationVersion:UInt16"},
    {kDevice, 0x40002, "GetDeviceType", "", "0 deviceType:UInt32"},

    {kCanOpen, 0x10001, "GetObject", "0 objectIndex:UInt16, 1 objectSubIndex:UInt8, 2 nbOfBytesToRead:UInt32",
     "0 data:Void, 1 nbOfBytesRead:UInt32"},
    {kCanOpen, 0x10002, "SetObject",
     "0 objectIndex:UInt16, 1 objectSubIndex:UInt8, 2 data:Void, 3 nbOfBytesToWrite:UInt32", "0 nbOfBytesWritten:UInt32"},
    {kCanOpen, 0x10003, "Restore", "", ""},
    {kCanOpen, 0x10004, "Store", "", ""},
    {kCanOpen, 0x10005, "RestoreFactory", "", ""},
    {kCanOpen, 0x10006, "Load", "", ""},
    {kCanOpen, 0x10007, "StoreAs", "", ""},
    {kCanOpen, 0x10011, "RequestCANFrame", "0 cobId:UInt16, 1 length:UInt16", "0 data:Void"},
    {kCanOpen, 0x10012, "SendCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 data:Void", ""},
    {kCanOpen, 0x10013, "ReadCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 timeout:UInt32", "0 data:Void"},
    {kCanOpen, 0x10014, "SendNMTService", "0 nodeIdentifier:UInt16, 1 commandSpecifier:UInt16", ""},
    {kCanOpen, 0x10021, "SendLSSFrame", "0 data:Void", "0 errorCode:UInt32"},
    {kCanOpen, 0x10022, "ReadLSSFrame", "0 timeout:UInt16=10", "0 errorCode:UInt32, 1 data:Void"},
    {kCanOpen, 0x10031, "GetCompleteObject", "0 objectIndex:UInt16, 1 nbOfBytesToRead:UInt32",
     "0 data:Void, 1 nbOfBytesRead:UInt32"},

    {kStateMachine, 0xE0001, "GetFaultState", "", "0 isInFault:Bool"},
    {kStateMachine, 0xE0002, "ClearFault", "", ""},
    {kStateMachine, 0xE0003, "GetDeviceState", "", "0 deviceState:Int32"},
    {kStateMachine, 0xE0004, "SetDeviceState", "0 deviceState:UInt32", ""},
    {kStateMachine, 0xE0005, "GetDisableState", "", "0 disabled:Bool"},
    {kStateMachine, 0xE0006, "SetDisableState", "", ""},
    {kStateMachine, 0xE0007, "GetEnableState", "", "0 enabled:Bool"},
    {kStateMachine, 0xE0008, "SetEnableState", "", ""},
    {kStateMachine, 0xE0009, "GetQuickStopState", "", "0 isQuickStoped:Bool"},
    {kStateMachine, 0xE000A, "SetQuickStopState", "", ""},
    {kStateMachine, 0xE0011, "GetStoppingState", "", "0 isStoppingState:Bool"},
    {kStateMachine, 0xE0012, "SetStoppingState", "", ""},

    {kErrorHandling, 0x50001, "ResetDevice", "0 waitForReboot:Bool, 1 rebootTimeout:UInt32", ""},
    {kErrorHandling, 0x50002, "WaitForReboot", "0 rebootTimeout:UInt32", ""},
    {kErrorHandling, 0x50011, "ClearDeviceErrors", "", ""},
    {kErrorHandling, 0x50012, "GetNbOfDeviceErrors", "", "0 nbOfDeviceError:UInt8"},
    {kErrorHandling, 0x50013, "GetDeviceErrorCode", "0 errorNumber:UInt8", "0 deviceErrorCode:UInt32"},
    {kErrorHandling, 0x50021, "GotoSafeState", "", ""},

    {kScanning, 0xD0001, "ReadVendorId", "", "0 vendorId:UInt32"},
    {kScanning, 0xD0002, "ReadDeviceType", "", "0 deviceType:UInt32"},
    {kScanning, 0xD0003, "ReadDeviceName", "", "0 deviceName:String=00"},
    {kScanning, 0xD0004, "ReadProductCode", "", "0 productCode:UInt32"},
    {kScanning, 0xD0005, "ReadRevisionNumber", "", "0 revisionNUmber:UInt32"},
    {kScanning, 0xD0006, "ReadSerialNumber", "", "0 serialNumber:UInt32"},
    {kScanning, 0xD0011, "ReadNodeId", "", "0 nodeId:UInt32"},
    {kScanning, 0xD0012, "WriteNodeId", "0 nodeId:UInt32", ""},
    {kScanning, 0xD0013, "ReadStationId", "", "0 stationId:UInt16"},
    {kScanning, 0xD0014, "WriteStationId", "0 stationId:UInt16", ""},
    {kScanning, 0xD0021, "ReadTransferRate", "", "0 transferRate:UInt32"},
    {kScanning, 0xD0022, "WriteTransferRate", "0 transferRate:UInt32", ""},
    {kScanning, 0xD0023, "Store", "", ""},
    {kScanning, 0xD0024, "ResetDevice", "0 broadcast:Bool, 1 waitForReboot:Bool", ""},
    {kScanning, 0xD0025, "WaitForReboot", "", ""},
    {kScanning, 0xD0031, "IsIdentifySupported", "0 identifyMode:UInt8, 1 revisionNumber:UInt32",
     "0 identifySupported:UInt8"},
    {kScanning, 0xD0032, "StartIdentify",
     "0 identifyMode:UInt8, 1 vendorId:UInt32, 2 productCode:UInt32, 3 revisionNumber:UInt32, 4 serialNumber:UInt32, "
     "5 timeout:UInt16",
     ""},
    {kScanning, 0xD0033, "StopIdentify", "0 identifyMode:UInt8, 1 waitMode:UInt8, 2 revisionNumber:UInt32", ""},
    {kScanning, 0xD0034, "IsIdentifying",
     "0 identifyMode:UInt8, 1 vendorId:UInt32, 2 productCode:UInt32, 3 revisionNumber:UInt32, 4 serialNumber:UInt32, "
     "5 timeout:UInt16",
     "0 identifying:Bool"},
    {kScanning, 0xD0041, "IsDeviceDisabled", "", "0 isDisabled:Bool=1"},
    {kScanning, 0xD0042, "IsDeviceNmtPreoperational", "", "0 isNmtPreoperational:Bool=1"},

    {kCan, 0x10001, "Transmit CAN-Frame", "0 cobId:UInt32, 1 rtr:Bool, 2 dlc:UInt8, 3 data:Void[8]", ""},
    {kCan, 0x10002, "Receive CAN-Frame", "", "0 cobId:UInt32, 1 rtr:Bool, 2 dlc:UInt8, 3 data:Void[8]"},
    {kCan, 0x10003, "Receive CAN-Frame", "0 cobIdFilter:UInt32 hidden, 1 rtrFilter:Bool hidden",
     "0 cobId:UInt32, 1 rtr:Bool, 2 dlc:UInt8, 3 data:Void[8]"},
    {kCan, 0x10004, "Transmit CAN-FrameEx", "0 cobId:UInt32, 1 rtr:Bool, 2 dlc:UInt8, 3 data:Void[8]", ""},
    {kCan, 0x10005, "Receive CAN-FrameEx", "", "0 cobId:UInt32, 1 rtr:Bool, 2 dlc:UInt8, 3 data:Void[8]"},
    {kCan, 0x10006, "Receive CAN-FrameEx", "0 cobIdFilter:UInt32 hidden, 1 rtrFilter:Bool hidden",
     "0 cobId:UInt32, 1 rtr:Bool, 2 dlc:UInt8, 3 data:Void[8]"},
};
}

TEST(CommandCatalogue, EveryCommandCarriesItsDefinition)
{
    commandtest::ExpectEveryRowsDefinition(kGroups, kCatalogue);
}

TEST(CommandCatalogue, InitCommandReplacesTheWholeDefinition)
{
    // One command per class goes through its rows and back: for kDevice 0x40001, 0x40002, 0x40002,
    // 0x40001. The last id is therefore also set right after itself. No gateway is passed, so the
    // check leaves out the step that sets one.
    commandtest::ExpectInitCommandReplacesTheWholeDefinition(kGroups, kCatalogue);
}

TEST(CommandCatalogue, UnknownIdsLeaveAnEmptyCommandOfTheGroupsLayer)
{
    // The ids are neighbours of known ones, such as 0x40000 and 0x40003 around the two of kDevice,
    // ids that another class knows, such as 0x10001 for kDevice, and ids further off, such as
    // 0x20001 for kCanOpen. Those of another class show that a command looks an id up in its own
    // class.
    const SUnknownId unknown[] = {
        {kDevice, 0x40000},       {kDevice, 0x40003},       {kDevice, 0x10001},       {kCanOpen, 0x10099},
        {kCanOpen, 0x10000},      {kCanOpen, 0x10008},      {kCanOpen, 0x10015},      {kCanOpen, 0x10023},
        {kCanOpen, 0x10032},      {kCanOpen, 0x40001},      {kCanOpen, 0x20001},      {kStateMachine, 0xE000B},
        {kStateMachine, 0xE0010}, {kStateMachine, 0xE0013}, {kStateMachine, 0x10001}, {kErrorHandling, 0x50003},
        {kErrorHandling, 0x50014}, {kErrorHandling, 0x50022}, {kScanning, 0xD0007},   {kScanning, 0xD0015},
        {kScanning, 0xD0026},     {kScanning, 0xD0035},     {kScanning, 0xD0043},     {kScanning, 0x50001},
        {kCan, 0x10000},          {kCan, 0x10007},          {kCan, 0x10011},          {kCan, 0x20001},
    };
    commandtest::ExpectUnknownIdsLeaveAnEmptyCommand(kGroups, kCatalogue, unknown);
}

TEST(CommandCatalogue, InitialValuesReadThroughTheCommand)
{
    CCommand_KMX_CanOpen readLss(0x10022);
    uint16_t timeout = 0;
    // The value 10 comes from the definition of 0x10022 and can be read before anything was set.
    EXPECT_TRUE(readLss.GetParameterData(0, &timeout, sizeof(timeout)));
    EXPECT_EQ(timeout, 10);

    CCommand_KMX_Scanning disabled(0xD0041);
    // The Bool is read into four bytes, and the whole variable must be 1.
    uint32_t isDisabled = 0;
    EXPECT_TRUE(disabled.GetReturnParameterData(0, &isDisabled, sizeof(isDisabled)));
    EXPECT_EQ(isDisabled, 1u);

    CCommand_KMX_Scanning deviceName(0xD0003);
    EXPECT_EQ(deviceName.GetReturnParameterLength(0), 1u);
    char text[4] = {'x', 'x', 'x', 'x'};
    // The initial value is one byte long and four are asked for: the call reports failure, yet the
    // buffer is cleared, so the four x become zeros. The strings are built with a length because a
    // zero would otherwise end them.
    EXPECT_FALSE(deviceName.GetReturnParameterData(0, text, sizeof(text)));
    EXPECT_EQ(std::string(text, sizeof(text)), std::string(4, '\0'));
}

TEST(CommandCatalogue, CanReceiveFiltersAreHiddenButTakeValues)
{
    CCommand_I_CAN receive(0x10003);
    CXXMLFile file;
    CXXMLFile::CElement* command = receive.WriteCommandInfo(&file, file.GetRootElement(), 1);
    ASSERT_NE(command, nullptr);
    // Stops unless there is exactly one child, since front() on an empty list is undefined.
    ASSERT_EQ(command->GetChildren().size(), 1u);
    const auto* info = static_cast<const CXXMLFile::CElement*>(command->GetChildren().front().get());
    EXPECT_EQ(info->GetName(), "ParameterInfo");
    std::vector<std::string> names;
    for (const auto& child : info->GetChildren())
    {
        // Puts tag and name together, so the comparison below shows both that the two filters are
        // missing and that the four return parameters come in order. at() throws when Name is
        // absent, which fails the test.
        names.push_back(child->GetName() + " " +
                        static_cast<const CXXMLFile::CElement*>(child.get())->GetAttributes().at("Name"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ReturnParameter cobId", "ReturnParameter rtr", "ReturnParameter dlc",
                                               "ReturnParameter data"}));

    // Hiding concerns the written info: the filters keep their places 0 and 1 and take values
    // there like other inputs.
    const uint32_t cobId = 0x581;
    const uint32_t rtr = 1;
    EXPECT_TRUE(receive.SetParameterData(0, &cobId, sizeof(cobId)));
    EXPECT_TRUE(receive.SetParameterData(1, &rtr, sizeof(rtr)));
    uint32_t readBack = 0;
    EXPECT_TRUE(receive.GetParameterData(0, &readBack, sizeof(readBack)));
    EXPECT_EQ(readBack, cobId);
}

TEST(CommandCatalogue, CanFrameBufferTakesTheLengthWritten)
{
    CCommand_I_CAN transmit(0x10001);
    // The length is that of the data last written: 0 at first, then 3, then 8, which fills the
    // Void[8] of the row. It does not tell the size of the buffer.
    EXPECT_EQ(transmit.GetParameterLength(3), 0u);
    const uint8_t data[] = {0x2F, 0x60, 0x60};
    EXPECT_TRUE(transmit.SetParameterData(3, data, sizeof(data)));
    EXPECT_EQ(transmit.GetParameterLength(3), 3u);
    EXPECT_EQ(transmit.GetParameterInfo()->FindParameter(3)->GetTypeText(), "Void");
    const uint8_t full[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(transmit.SetParameterData(3, full, sizeof(full)));
    EXPECT_EQ(transmit.GetParameterLength(3), 8u);
}
