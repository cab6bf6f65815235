/*
 * Compares the commands of CCommand_DCS_Kora and CCommand_DCS_Kora2 with one literal table each.
 * Every table goes to dcstest::ExpectCatalogue together with its class and the part of the ids
 * above the low 16 bits. The tables are written out separately although they largely agree, so a
 * change common to both classes has to be entered twice. Neither test depends on the other.
 */
#include "tests/device/DcsCatalogueCheck.h"

#include "device/Command_DCS_Kora.h"
#include "device/Command_DCS_Kora2.h"

using dcstest::SExpectedCommand;

namespace
{
// Two generations of conventions meet in this table. The four ODObject commands, 0x0000A to
// 0x0000D, return a UInt16 errorCode, while the rows from 0x00010 on that return one use UInt32.
// The width of nodeId varies too: UInt8 in ReadObject, WriteObject and the two Initiate commands,
// UInt16 elsewhere. It is hidden in the commands that continue or abort a transfer and visible in
// those that start one. SendNMTService, SendCANFrame and AbortSegmentedTransfer have no returns.
const SExpectedCommand kKora[] = {
    {0x0000A, "ReadODObject", "0 nodeId:UInt16=1, 1 index:UInt16, 2 subIndex:UInt16, 3 nbOfBytesToRead:UInt16 hidden",
     "0 errorCode:UInt16, 1 segmentedRead:UInt16, 2 nbOfBytesRead:UInt16, 3 data:Void"},
    {0x0000B, "ReadODObjectNextSegment", "0 nodeId:UInt16=1 hidden, 1 nbOfBytesToRead:UInt16 hidden",
     "0 errorCode:UInt16, 1 segmentedRead:UInt16, 2 nbOfBytesRead:UInt16, 3 data:Void"},
    {0x0000C, "WriteODObject",
     "0 nodeId:UInt16=1, 1 index:UInt16, 2 subIndex:UInt16, 3 nbOfBytesToWrite:UInt16, 4 segmentByteLength:UInt16, "
     "5 data:Void, 6 signedDataType:Int32 hidden",
     "0 errorCode:UInt16, 1 segmentedWrite:UInt16, 2 nbOfBytesWritten:UInt16"},
    {0x0000D, "WriteODObjectNextSegment",
     "0 nodeId:UInt16=1 hidden, 1 nbOfBytesToWrite:UInt16, 2 data:Void, 3 signedDataType:Int32 hidden",
     "0 errorCode:UInt16, 1 segmentedWrite:UInt16, 2 nbOfBytesWritten:UInt16"},
    {0x0000E, "SendNMTService", "0 nodeIdentifier:UInt16=1, 1 commandSpecifier:UInt16",
     ""},
    {0x00010, "ReadObject", "0 index:UInt16, 1 subIndex:UInt8, 2 nodeId:UInt8=1, 3 objectLength:UInt32 hidden",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x00011, "WriteObject",
     "0 index:UInt16, 1 subIndex:UInt8, 2 nodeId:UInt8=1, 3 data:Void, 4 objectLength:UInt32 hidden",
     "0 errorCode:UInt32"},
    {0x00012, "InitiateSegmentedRead", "0 index:UInt16, 1 subIndex:UInt8, 2 nodeId:UInt8=1",
     "0 errorCode:UInt32"},
    {0x00013, "InitiateSegmentedWrite", "0 index:UInt16, 1 subIndex:UInt8, 2 nodeId:UInt8=1, 3 objectLength:UInt32",
     "0 errorCode:UInt32"},
    {0x00014, "SegmentRead", "0 nodeId:UInt16=1 hidden, 1 controlByte:UInt8, 2 dummyByte:UInt8",
     "0 errorCode:UInt32, 1 controlByte:UInt8, 2 data:Void"},
    {0x00015, "SegmentWrite", "0 nodeId:UInt16=1 hidden, 1 controlByte:UInt8, 2 data:Void",
     "0 errorCode:UInt32, 1 controlByte:UInt8, 2 dummyByte:UInt8"},
    {0x00016, "AbortSegmentedTransfer",
     "0 nodeId:UInt16=1 hidden, 1 index:UInt16, 2 subIndex:UInt8, 3 abortCode:UInt32",
     ""},
    {0x00020, "SendCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 data:Void",
     ""},
    {0x00021, "RequestCANFrame", "0 cobId:UInt16, 1 length:UInt16",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x00022, "ReadCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 timeout:UInt32",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x00030, "SendLSSFrame", "0 data:Void",
     "0 errorCode:UInt32"},
    {0x00031, "ReadLSSFrame", "0 timeout:UInt16=10",
     "0 errorCode:UInt32, 1 data:Void"},
};

// Matches kKora from SendNMTService onwards with ids raised by 0x20000, for example 0x00010 to
// 0x20010. The ODObject commands are absent, and SendCANFrame returns an errorCode here where the
// Kora row has an empty return list.
const SExpectedCommand kKora2[] = {
    {0x2000E, "SendNMTService", "0 nodeIdentifier:UInt16=1, 1 commandSpecifier:UInt16",
     ""},
    {0x20010, "ReadObject", "0 index:UInt16, 1 subIndex:UInt8, 2 nodeId:UInt8=1, 3 objectLength:UInt32 hidden",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x20011, "WriteObject",
     "0 index:UInt16, 1 subIndex:UInt8, 2 nodeId:UInt8=1, 3 data:Void, 4 objectLength:UInt32 hidden",
     "0 errorCode:UInt32"},
    {0x20012, "InitiateSegmentedRead", "0 index:UInt16, 1 subIndex:UInt8, 2 nodeId:UInt8=1",
     "0 errorCode:UInt32"},
    {0x20013, "InitiateSegmentedWrite", "0 index:UInt16, 1 subIndex:UInt8, 2 nodeId:UInt8=1, 3 objectLength:UInt32",
     "0 errorCode:UInt32"},
    {0x20014, "SegmentRead", "0 nodeId:UInt16=1 hidden, 1 controlByte:UInt8, 2 dummyByte:UInt8",
     "0 errorCode:UInt32, 1 controlByte:UInt8, 2 data:Void"},
    {0x20015, "SegmentWrite", "0 nodeId:UInt16=1 hidden, 1 controlByte:UInt8, 2 data:Void",
     "0 errorCode:UInt32, 1 controlByte:UInt8, 2 dummyByte:UInt8"},
    {0x20016, "AbortSegmentedTransfer",
     "0 nodeId:UInt16=1 hidden, 1 index:UInt16, 2 subIndex:UInt8, 3 abortCode:UInt32",
     ""},
    {0x20020, "SendCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 data:Void",
     "0 errorCode:UInt32"},
    {0x20021, "RequestCANFrame", "0 cobId:UInt16, 1 length:UInt16",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x20022, "ReadCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 timeout:UInt32",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x20030, "SendLSSFrame", "0 data:Void",
     "0 errorCode:UInt32"},
    {0x20031, "ReadLSSFrame", "0 timeout:UInt16=10",
     "0 errorCode:UInt32, 1 data:Void"},
};
}

TEST(DcsCatalogue, Kora)
{
    // The ids of this class lie below 0x10000, so nothing remains above the low 16 bits: 0x00031
    // >> 16 is 0.
    dcstest::ExpectCatalogue<CCommand_DCS_Kora>(kKora, 0x0);
}

TEST(DcsCatalogue, Kora2)
{
    // 0x20031 >> 16 is 0x2. That the digit equals the one in the class name is chance; the Lumo2
    // table, for instance, goes with 0x3.
    dcstest::ExpectCatalogue<CCommand_DCS_Kora2>(kKora2, 0x2);
}
