/*
 * Checks the commands of CCommand_DCS_Prax, a small set of object transfers, against one literal
 * table.
 */
#include "tests/device/DcsCatalogueCheck.h"

#include "device/Command_DCS_Prax.h"

using dcstest::SExpectedCommand;

namespace
{
// nodeId leads the lists that have it; SegmentRead and SegmentWrite go without. dummyByte comes
// last, even after data.
const SExpectedCommand kPrax[] = {
    {0x40010, "ReadObject", "0 nodeId:UInt8=1, 1 index:UInt16, 2 subIndex:UInt8, 3 objectLength:UInt32 hidden",
     "0 errorCode:UInt32, 1 data:Void"},
    {0x40011, "WriteObject",
     "0 nodeId:UInt8=1, 1 index:UInt16, 2 subIndex:UInt8, 3 data:Void, 4 objectLength:UInt32 hidden",
     "0 errorCode:UInt32"},
    {0x40012, "InitiateSegmentedRead", "0 nodeId:UInt8=1, 1 index:UInt16, 2 subIndex:UInt8",
     "0 errorCode:UInt32, 1 objectDataLength:UInt32"},
    {0x40013, "InitiateSegmentedWrite", "0 nodeId:UInt8=1, 1 index:UInt16, 2 subIndex:UInt8, 3 objectLength:UInt32",
     "0 errorCode:UInt32"},
    {0x40014, "SegmentRead", "0 controlByte:UInt8, 1 dummyByte:UInt8",
     "0 errorCode:UInt32, 1 length:UInt8, 2 controlByte:UInt8, 3 data:Void, 4 dummyByte:UInt8"},
    {0x40015, "SegmentWrite", "0 length:UInt8, 1 controlByte:UInt8, 2 data:Void, 3 dummyByte:UInt8",
     "0 errorCode:UInt32, 1 lengthWritten:UInt8, 2 controlByte:UInt8"},
    {0x40016, "AbortSegmentedTransfer",
     "0 nodeId:UInt8=1 hidden, 1 index:UInt16, 2 subIndex:UInt8, 3 abortCode:UInt32",
     ""},
};
}

TEST(DcsCatalogue, Prax)
{
    // The third argument states what is expected for an id outside the table. The other catalogue
    // tests omit it and take the default, so dropping it here would change the check.
    dcstest::ExpectCatalogue<CCommand_DCS_Prax>(kPrax, 0x4, dcstest::EUnknownId::kLeavesUntouched);
}
