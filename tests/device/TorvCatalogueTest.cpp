/*
 * Checks three command classes against two literal tables: one table serves both CCommand_DCS_Torv
 * and CCommand_DCS_Vinto, the other CCommand_DCS_Brel. Each test passes a table, the class and the
 * leading part of the ids to dcstest::ExpectCatalogue. The tables are constant, so sharing one
 * puts no order on the tests.
 */
#include "tests/device/DcsCatalogueCheck.h"

#include "device/Command_DCS_Brel.h"
#include "device/Command_DCS_Torv.h"
#include "device/Command_DCS_Vinto.h"

using dcstest::SExpectedCommand;

namespace
{
// Every row here is expected of Vinto as well, so an edit affects two tests. SendNMTService takes
// only a commandSpecifier and, like AbortTransfer, returns nothing.
const SExpectedCommand kTorv[] = {
    {0x80010, "ReadObject", "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32 hidden",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x80011, "InitiateSegmentedRead", "0 index:UInt16, 1 subIndex:UInt8",
     "0 errorCode:UInt32, 1 completeSize:UInt32, 2 dataRead:UInt32, 3 data:Void"},
    {0x80012, "SegmentedRead", "0 controlByte:UInt8, 1 dataSize:UInt32",
     "0 errorCode:UInt32, 1 controlByte:UInt8, 2 dataRead:UInt32, 3 data:Void"},
    {0x80013, "WriteObject", "0 index:UInt16, 1 subIndex:UInt8, 2 data:Void, 3 dataSize:UInt32 hidden",
     "0 errorCode:UInt32, 1 dataSize:UInt32"},
    {0x80014, "InitiateSegmentedWrite", "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32",
     "0 errorCode:UInt32"},
    {0x80015, "SegmentedWrite", "0 controlByte:UInt8, 1 data:Void",
     "0 errorCode:UInt32, 1 controlByte:UInt8, 2 dataWritten:UInt32"},
    {0x80016, "AbortTransfer", "0 index:UInt16, 1 subIndex:UInt8, 2 abortCode:UInt32",
     ""},
    {0x80020, "SendNMTService", "0 commandSpecifier:UInt16",
     ""},
    {0x80030, "SendCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 data:Void",
     "0 errorCode:UInt32"},
    {0x80031, "RequestCANFrame", "0 cobId:UInt16, 1 length:UInt16",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x80032, "ReadCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 timeout:UInt32",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x80040, "SendLSSFrame", "0 data:Void",
     "0 errorCode:UInt32"},
    {0x80041, "ReadLSSFrame", "0 timeout:UInt16=10",
     "0 errorCode:UInt32, 1 data:Void"},
};

// Differs from kTorv in two rows besides the leading digit of the ids: InitiateSegmentedRead has a
// hidden dataSize, and SendNMTService takes a nodeIdentifier ahead of commandSpecifier. A change
// meant for both families has to be made in both tables.
const SExpectedCommand kBrel[] = {
    {0x90010, "ReadObject", "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32 hidden",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x90011, "InitiateSegmentedRead", "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32 hidden",
     "0 errorCode:UInt32, 1 completeSize:UInt32, 2 dataRead:UInt32, 3 data:Void"},
    {0x90012, "SegmentedRead", "0 controlByte:UInt8, 1 dataSize:UInt32",
     "0 errorCode:UInt32, 1 controlByte:UInt8, 2 dataRead:UInt32, 3 data:Void"},
    {0x90013, "WriteObject", "0 index:UInt16, 1 subIndex:UInt8, 2 data:Void, 3 dataSize:UInt32 hidden",
     "0 errorCode:UInt32, 1 dataSize:UInt32"},
    {0x90014, "InitiateSegmentedWrite", "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32",
     "0 errorCode:UInt32"},
    {0x90015, "SegmentedWrite", "0 controlByte:UInt8, 1 data:Void",
     "0 errorCode:UInt32, 1 controlByte:UInt8, 2 dataWritten:UInt32"},
    {0x90016, "AbortTransfer", "0 index:UInt16, 1 subIndex:UInt8, 2 abortCode:UInt32",
     ""},
    {0x90020, "SendNMTService", "0 nodeIdentifier:UInt16, 1 commandSpecifier:UInt16",
     ""},
    {0x90030, "SendCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 data:Void",
     "0 errorCode:UInt32"},
    {0x90031, "RequestCANFrame", "0 cobId:UInt16, 1 length:UInt16",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x90032, "ReadCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 timeout:UInt32",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x90040, "SendLSSFrame", "0 data:Void",
     "0 errorCode:UInt32"},
    {0x90041, "ReadLSSFrame", "0 timeout:UInt16=10",
     "0 errorCode:UInt32, 1 data:Void"},
};
}

TEST(DcsCatalogue, Torv)
{
    // 0x80010 >> 16 is 0x8, and the same holds down to 0x80041.
    dcstest::ExpectCatalogue<CCommand_DCS_Torv>(kTorv, 0x8);
}

// Vinto has no catalogue of its own: its commands are the Torv commands in a class of their own.
TEST(DcsCatalogue, Vinto)
{
    // Table and number are those of the Torv test; only the class differs. Should a Vinto command
    // ever deviate, it would need an adapted copy of the rows, as DektCatalogue makes from kKora4.
    dcstest::ExpectCatalogue<CCommand_DCS_Vinto>(kTorv, 0x8);
}

TEST(DcsCatalogue, Brel)
{
    // Brel has its own id range, 0x90010 to 0x90041, hence 0x9.
    dcstest::ExpectCatalogue<CCommand_DCS_Brel>(kBrel, 0x9);
}
