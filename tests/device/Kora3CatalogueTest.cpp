/*
 * Pins down the command sets of CCommand_DCS_Kora3 and CCommand_DCS_Soriv as plain tables. Each
 * test hands its table to dcstest::ExpectCatalogue, with the command class as template argument
 * and the number that the table's ids have above their low 16 bits. The tables are constant and
 * the tests share no other state, so they can run in any order. A change to a command in either
 * class has to be matched by the same change in its row.
 */
#include "tests/device/DcsCatalogueCheck.h"

#include "device/Command_DCS_Kora3.h"
#include "device/Command_DCS_Soriv.h"

using dcstest::SExpectedCommand;

namespace
{
// A row holds the id, the name, the parameters and the returns. Each list entry reads position,
// name, type, then an optional marker such as "hidden". Positions count from 0 without gaps, so
// inserting an entry means renumbering those behind it. An empty string stands for an empty list,
// as for the returns of AbortTransfer. Long lists are adjacent literals that the language joins,
// so the ", " at the end of a partial literal is part of the expected text.
const SExpectedCommand kKora3[] = {
    {0x50010, "ReadObject", "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32 hidden",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x50011, "WriteObject", "0 index:UInt16, 1 subIndex:UInt8, 2 data:Void, 3 dataSize:UInt32 hidden",
     "0 errorCode:UInt32, 1 dataSize:UInt32"},
    {0x50012, "InitiateSegmentedRead", "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32",
     "0 errorCode:UInt32, 1 completeSize:UInt32, 2 dataRead:UInt32, 3 data:Void"},
    {0x50013, "InitiateSegmentedWrite",
     "0 index:UInt16, 1 subIndex:UInt8, 2 completeSize:UInt32, 3 dataSize:UInt32, 4 data:Void",
     "0 errorCode:UInt32, 1 dataSizeMax:UInt32, 2 dataWritten:UInt32"},
    {0x50014, "SegmentRead", "0 toggle:Bool, 1 dataSize:UInt32",
     "0 errorCode:UInt32, 1 moreSegments:Bool, 2 dataRead:UInt32, 3 data:Void"},
    {0x50015, "SegmentWrite", "0 toggle:Bool, 1 moreSegments:Bool, 2 dataSize:UInt32, 3 data:Void",
     "0 errorCode:UInt32, 1 dataWritten:UInt32, 2 dataSizeMax:UInt32"},
    {0x50016, "AbortTransfer", "0 index:UInt16, 1 subIndex:UInt8, 2 abortCode:UInt32",
     ""},
    {0x50020, "ReadRegister", "0 address:UInt16, 1 length:UInt16",
     "0 errorCode:UInt32, 1 lengthRead:UInt16, 2 data:Void"},
    {0x50021, "WriteRegister", "0 address:UInt16, 1 length:UInt16, 2 data:Void",
     "0 errorCode:UInt32, 1 lengthWritten:UInt16"},
    {0x50030, "Init ESM",
     "0 vendorId:UInt32, 1 productCode:UInt32, 2 revisionNo:UInt32, 3 sm MBoxOut:UInt64, 4 sm MBoxIn:UInt64, "
     "5 sm Outputs:UInt64, 6 sm Inputs:UInt64, 7 fmmu 0:Void, 8 fmmu 1:Void",
     "0 errorCode:UInt32"},
    {0x50031, "Change ESM State", "0 state:UInt16",
     "0 errorCode:UInt32"},
};

// Up to 0x60031 the rows repeat those of kKora3 with 0x6 in place of 0x5, except that ReadObject
// and InitiateSegmentedRead end with a hidden completeAccess; the write commands have no such
// parameter. The file commands from 0x60040 on have no counterpart in kKora3.
const SExpectedCommand kSoriv[] = {
    {0x60010, "ReadObject",
     "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32 hidden, 3 completeAccess:Bool hidden",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x60011, "WriteObject", "0 index:UInt16, 1 subIndex:UInt8, 2 data:Void, 3 dataSize:UInt32 hidden",
     "0 errorCode:UInt32, 1 dataSize:UInt32"},
    {0x60012, "InitiateSegmentedRead",
     "0 index:UInt16, 1 subIndex:UInt8, 2 dataSize:UInt32, 3 completeAccess:Bool hidden",
     "0 errorCode:UInt32, 1 completeSize:UInt32, 2 dataRead:UInt32, 3 data:Void"},
    {0x60013, "InitiateSegmentedWrite",
     "0 index:UInt16, 1 subIndex:UInt8, 2 completeSize:UInt32, 3 dataSize:UInt32, 4 data:Void",
     "0 errorCode:UInt32, 1 dataSizeMax:UInt32, 2 dataWritten:UInt32"},
    {0x60014, "SegmentRead", "0 toggle:Bool, 1 dataSize:UInt32",
     "0 errorCode:UInt32, 1 moreSegments:Bool, 2 dataRead:UInt32, 3 data:Void"},
    {0x60015, "SegmentWrite", "0 toggle:Bool, 1 moreSegments:Bool, 2 dataSize:UInt32, 3 data:Void",
     "0 errorCode:UInt32, 1 dataWritten:UInt32, 2 dataSizeMax:UInt32"},
    {0x60016, "AbortTransfer", "0 index:UInt16, 1 subIndex:UInt8, 2 abortCode:UInt32",
     ""},
    {0x60020, "ReadRegister", "0 address:UInt16, 1 length:UInt16",
     "0 errorCode:UInt32, 1 lengthRead:UInt16, 2 data:Void"},
    {0x60021, "WriteRegister", "0 address:UInt16, 1 length:UInt16, 2 data:Void",
     "0 errorCode:UInt32, 1 lengthWritten:UInt16"},
    {0x60030, "Init ESM",
     "0 vendorId:UInt32, 1 productCode:UInt32, 2 revisionNo:UInt32, 3 sm MBoxOut:UInt64, 4 sm MBoxIn:UInt64, "
     "5 sm Outputs:UInt64, 6 sm Inputs:UInt64, 7 fmmu 0:Void, 8 fmmu 1:Void",
     "0 errorCode:UInt32"},
    {0x60031, "Change ESM State", "0 state:UInt16",
     "0 errorCode:UInt32"},
    {0x60040, "ReadFile", "0 password:UInt32, 1 filename:Void",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x60041, "WriteFile", "0 password:UInt32, 1 filename:Void, 2 data:Void",
     "0 errorCode:UInt32"},
    {0x60042, "InitiateSegmentedWriteFile", "0 password:UInt32, 1 filename:Void",
     "0 errorCode:UInt32"},
    {0x60043, "InitiateSegmentedReadFile", "0 password:UInt32, 1 filename:Void",
     "0 errorCode:UInt32"},
    {0x60044, "SegmentWriteFile", "0 segmentNumber:UInt32, 1 moreSegments:Bool, 2 data:Void",
     "0 errorCode:UInt32, 1 dataWritten:UInt32, 2 isBusy:Bool, 3 progressInPermille:UInt32"},
    {0x60045, "SegmentReadFile", "0 segmentNumber:UInt32",
     "0 errorCode:UInt32, 1 moreSegments:Bool, 2 data:Void"},
};
}

TEST(DcsCatalogue, Kora3)
{
    // The number is the id without its low 16 bits: 0x50010 >> 16 is 0x5, and the other rows of
    // kKora3 give the same.
    dcstest::ExpectCatalogue<CCommand_DCS_Kora3>(kKora3, 0x5);
}

TEST(DcsCatalogue, Soriv)
{
    // 0x60010 to 0x60045 all give 0x6 when shifted right by 16, so a row copied over from kKora3
    // needs its leading digit changed.
    dcstest::ExpectCatalogue<CCommand_DCS_Soriv>(kSoriv, 0x6);
}
