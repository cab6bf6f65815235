/*
 * Checks the commands of CCommand_DCS_Kora4 against a literal table and those of CCommand_DCS_Dekt
 * against a copy of that table with one row altered. The copy is built anew when the Dekt test
 * runs, so the Kora4 test sees the unaltered rows whatever the order. An edit to the shared table
 * changes the expectation for both classes.
 */
#include "tests/device/DcsCatalogueCheck.h"

#include "device/Command_DCS_Dekt.h"
#include "device/Command_DCS_Kora4.h"

#include <iterator>
#include <vector>

using dcstest::SExpectedCommand;

namespace
{
// The low part of an id does not mean the same command in every class: 0x70011 is
// InitiateSegmentedRead and WriteObject is 0x70013, while in the Kora3 table 0x50011 is
// WriteObject. Get ESM State is the one row that returns errorCode after another value, and Init
// ESM has a tenth parameter, 9 eeprom BootStrap.
const SExpectedCommand kKora4[] = {
    {0x70010, "ReadObject", "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32 hidden",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x70011, "InitiateSegmentedRead", "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32 hidden",
     "0 errorCode:UInt32, 1 completeSize:UInt32, 2 dataRead:UInt32, 3 data:Void"},
    {0x70012, "SegmentedRead", "0 controlByte:UInt8, 1 dataSize:UInt32",
     "0 errorCode:UInt32, 1 controlByte:UInt8, 2 dataRead:UInt32, 3 data:Void"},
    {0x70013, "WriteObject", "0 index:UInt16, 1 subIndex:UInt8, 2 data:Void, 3 dataSize:UInt32 hidden",
     "0 errorCode:UInt32, 1 dataSize:UInt32"},
    {0x70014, "InitiateSegmentedWrite", "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32",
     "0 errorCode:UInt32"},
    {0x70015, "SegmentedWrite", "0 controlByte:UInt8, 1 data:Void",
     "0 errorCode:UInt32, 1 controlByte:UInt8, 2 dataWritten:UInt32"},
    {0x70016, "AbortTransfer", "0 index:UInt16, 1 subIndex:UInt8, 2 abortCode:UInt32",
     ""},
    {0x70020, "SendNMTService", "0 nodeIdentifier:UInt16, 1 commandSpecifier:UInt16",
     ""},
    {0x70030, "SendCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 data:Void",
     "0 errorCode:UInt32"},
    {0x70031, "RequestCANFrame", "0 cobId:UInt16, 1 length:UInt16",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x70032, "ReadCANFrame", "0 cobId:UInt16, 1 length:UInt16, 2 timeout:UInt32",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x70040, "SendLSSFrame", "0 data:Void",
     "0 errorCode:UInt32"},
    {0x70041, "ReadLSSFrame", "0 timeout:UInt16=10",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x70050, "ReadRegister", "0 address:UInt16, 1 length:UInt16",
     "0 errorCode:UInt32, 1 lengthRead:UInt16, 2 data:Void"},
    {0x70051, "WriteRegister", "0 address:UInt16, 1 length:UInt16, 2 data:Void",
     "0 errorCode:UInt32, 1 lengthWritten:UInt16"},
    {0x70060, "Init ESM",
     "0 vendorId:UInt32, 1 productCode:UInt32, 2 revisionNo:UInt32, 3 sm MBoxOut:UInt64, 4 sm MBoxIn:UInt64, "
     "5 sm Outputs:UInt64, 6 sm Inputs:UInt64, 7 fmmu 0:Void, 8 fmmu 1:Void, 9 eeprom BootStrap:UInt64",
     "0 errorCode:UInt32"},
    {0x70061, "Change ESM State", "0 state:UInt16",
     "0 errorCode:UInt32"},
    {0x70062, "Get ESM State", "",
     "0 state:UInt16, 1 errorCode:UInt32"},
    {0x70070, "ReadFile", "0 password:UInt32, 1 filename:Void",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x70071, "WriteFile", "0 password:UInt32, 1 filename:Void, 2 data:Void",
     "0 errorCode:UInt32"},
    {0x70072, "InitiateSegmentedWriteFile", "0 password:UInt32, 1 filename:Void",
     "0 errorCode:UInt32"},
    {0x70073, "InitiateSegmentedReadFile", "0 password:UInt32, 1 filename:Void",
     "0 errorCode:UInt32"},
    {0x70074, "SegmentWriteFile", "0 segmentNumber:UInt32, 1 moreSegments:Bool, 2 data:Void",
     "0 errorCode:UInt32, 1 dataWritten:UInt32, 2 isBusy:Bool, 3 progressInPerMille:UInt32"},
    {0x70075, "SegmentReadFile", "0 segmentNumber:UInt32",
     "0 errorCode:UInt32, 1 moreSegments:Bool, 2 data:Void"},
};

// Dekt defines the same commands; only the last return of SegmentWriteFile is spelt
// "progressInPermille".
std::vector<SExpectedCommand> DektCatalogue()
{
    // Copies the rows, since the table is constant and the Kora4 test needs it unaltered.
    std::vector<SExpectedCommand> catalogue(std::begin(kKora4), std::end(kKora4));
    // The loop variable has to be a reference; otherwise the new text would go into a temporary
    // copy and the returned rows would equal kKora4.
    for (SExpectedCommand& command : catalogue)
    {
        // The row is found by id, not by index, so rows can be added or moved freely. If the id in
        // kKora4 changes, this one has to follow, or nothing is replaced.
        if (command.m_id == 0x70074)
        {
            // Replaces the whole return list, so any other change to the returns of this row in
            // kKora4 must be repeated here.
            command.m_returns =
                "0 errorCode:UInt32, 1 dataWritten:UInt32, 2 isBusy:Bool, 3 progressInPermille:UInt32";
        }
    }
    return catalogue;
}
}

TEST(DcsCatalogue, Kora4)
{
    dcstest::ExpectCatalogue<CCommand_DCS_Kora4>(kKora4, 0x7);
}

TEST(DcsCatalogue, Dekt)
{
    // The copied rows keep their ids, hence the same 0x7 as for Kora4.
    dcstest::ExpectCatalogue<CCommand_DCS_Dekt>(DektCatalogue(), 0x7);
}
