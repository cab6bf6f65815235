/*
 * Compares the commands of CCommand_DCS_Lumo and CCommand_DCS_Lumo2 with a literal table each,
 * passed to dcstest::ExpectCatalogue with the class and the leading part of its ids. The two sets
 * overlap in command names but differ in parameter order, types and returns, so a row cannot be
 * carried from one table to the other by changing its id alone. The tests share no state.
 */
#include "tests/device/DcsCatalogueCheck.h"

#include "device/Command_DCS_Lumo.h"
#include "device/Command_DCS_Lumo2.h"

using dcstest::SExpectedCommand;

namespace
{
// Commands that address a port start with portNumber. AbortSegmentedTransfer, Login, Logout and
// SetState do without it, and AbortSegmentedTransfer is also the only row without returns. The
// width of errorCode is part of the expectation: UInt8 for Login, Logout and SetState, UInt32 in
// the others. SegmentRead takes no controlByte but returns one, while SegmentWrite takes one and
// returns only errorCode.
const SExpectedCommand kLumo[] = {
    {0x1000E, "SendNMTService", "0 portNumber:UInt8, 1 nodeIdentifier:UInt16=1, 2 commandSpecifier:UInt16",
     "0 errorCode:UInt32"},
    {0x10010, "ReadObject", "0 portNumber:UInt8, 1 index:UInt16, 2 subIndex:UInt8, 3 nodeId:UInt8=1",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x10011, "WriteObject", "0 portNumber:UInt8, 1 index:UInt16, 2 subIndex:UInt8, 3 nodeId:UInt8=1, 4 data:Void",
     "0 errorCode:UInt32"},
    {0x10012, "InitiateSegmentedRead", "0 portNumber:UInt8, 1 index:UInt16, 2 subIndex:UInt8, 3 nodeId:UInt8=1",
     "0 errorCode:UInt32, 1 objectLength:UInt32"},
    {0x10013, "InitiateSegmentedWrite",
     "0 portNumber:UInt8, 1 index:UInt16, 2 subIndex:UInt8, 3 nodeId:UInt8=1, 4 objectLength:UInt32",
     "0 errorCode:UInt32"},
    {0x10014, "SegmentRead", "0 portNumber:UInt8",
     "0 errorCode:UInt32, 1 controlByte:UInt8, 2 data:Void"},
    {0x10015, "SegmentWrite", "0 portNumber:UInt8, 1 controlByte:UInt8, 2 data:Void",
     "0 errorCode:UInt32"},
    {0x10016, "AbortSegmentedTransfer",
     "0 nodeId:UInt16=1 hidden, 1 index:UInt16, 2 subIndex:UInt8, 3 abortCode:UInt32",
     ""},
    {0x10020, "SendCANFrame", "0 portNumber:UInt8, 1 cobId:UInt16, 2 length:UInt16, 3 data:Void",
     "0 errorCode:UInt32"},
    {0x10021, "RequestCANFrame", "0 portNumber:UInt8, 1 cobId:UInt16, 2 length:UInt16",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x10022, "ReadCANFrame", "0 portNumber:UInt8, 1 cobId:UInt16, 2 length:UInt16, 3 timeout:UInt32",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x10030, "SendLSSFrame", "0 portNumber:UInt8, 1 data:Void",
     "0 errorCode:UInt32"},
    {0x10031, "ReadLSSFrame", "0 portNumber:UInt8, 1 timeout:UInt16=10",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x10040, "Login", "0 maxReceiveSize:UInt16=257",
     "0 errorCode:UInt8"},
    {0x10041, "Logout", "",
     "0 errorCode:UInt8"},
    {0x10042, "SetState", "0 runCommand:UInt8",
     "0 errorCode:UInt8"},
};

// networkId takes the first place, and nodeId comes before index, whereas in kLumo it follows
// subIndex. SegmentRead and SegmentWrite carry no networkId and state a length of their own.
// nodeId has "=1" in the read, write and Initiate rows but not in AbortSegmentedTransfer. Equal
// low parts can mean different commands: 0x30040 is OpcsHistGetRange, while 0x10040 in kLumo is
// Login.
const SExpectedCommand kLumo2[] = {
    {0x3000E, "SendNMTService", "0 networkId:UInt16, 1 nodeIdentifier:UInt8=1, 2 commandSpecifier:UInt8",
     "0 errorCode:UInt32"},
    {0x30010, "ReadObject", "0 networkId:UInt16, 1 nodeId:UInt8=1, 2 index:UInt16, 3 subIndex:UInt8",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x30011, "WriteObject", "0 networkId:UInt16, 1 nodeId:UInt8=1, 2 index:UInt16, 3 subIndex:UInt8, 4 data:Void",
     "0 errorCode:UInt32"},
    {0x30012, "InitiateSegmentedRead", "0 networkId:UInt16, 1 nodeId:UInt8=1, 2 index:UInt16, 3 subIndex:UInt8",
     "0 errorCode:UInt32, 1 objectLength:UInt32"},
    {0x30013, "InitiateSegmentedWrite",
     "0 networkId:UInt16, 1 nodeId:UInt8=1, 2 index:UInt16, 3 subIndex:UInt8, 4 objectLength:UInt32",
     "0 errorCode:UInt32"},
    {0x30014, "SegmentRead", "0 controlByte:UInt8, 1 dummyByte:UInt8 hidden",
     "0 errorCode:UInt32, 1 length:UInt8, 2 controlByte:UInt8, 3 data:Void"},
    {0x30015, "SegmentWrite", "0 length:UInt8, 1 controlByte:UInt8, 2 data:Void",
     "0 errorCode:UInt32, 1 lengthWritten:UInt8, 2 controlByte:UInt8"},
    {0x30016, "AbortSegmentedTransfer",
     "0 networkId:UInt16, 1 nodeId:UInt8, 2 index:UInt16, 3 subIndex:UInt8, 4 abortCode:UInt32",
     ""},
    {0x30020, "SendCANFrame", "0 networkId:UInt16, 1 cobId:UInt16, 2 length:UInt16, 3 data:Void",
     "0 errorCode:UInt32"},
    {0x30021, "RequestCANFrame", "0 networkId:UInt16, 1 cobId:UInt16, 2 length:UInt16",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x30022, "ReadCANFrame", "0 networkId:UInt16, 1 cobId:UInt16, 2 length:UInt16, 3 timeout:UInt32",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x30030, "SendLSSFrame", "0 networkId:UInt16, 1 data:Void",
     "0 errorCode:UInt32"},
    {0x30031, "ReadLSSFrame", "0 networkId:UInt16, 1 timeout:UInt16=10",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x30040, "OpcsHistGetRange", "0 nbOfHistElements:UInt16, 1 elementIds:Void",
     "0 errorCode:UInt32, 1 sizeOfHistData:UInt32"},
    {0x30041, "OpcsHistGetRangeResult", "0 histDataOffset:UInt32, 1 sizeOfHistData:UInt16, 2 done:UInt8",
     "0 errorCode:UInt32, 1 histData:Void"},
};
}

TEST(DcsCatalogue, Lumo)
{
    // 0x1000E and 0x10042, the first and last ids, both give 0x1 when shifted right by 16.
    dcstest::ExpectCatalogue<CCommand_DCS_Lumo>(kLumo, 0x1);
}

TEST(DcsCatalogue, Lumo2)
{
    // 0x3 follows from the ids, such as 0x30010 >> 16, and not from the 2 in the class name.
    dcstest::ExpectCatalogue<CCommand_DCS_Lumo2>(kLumo2, 0x3);
}
