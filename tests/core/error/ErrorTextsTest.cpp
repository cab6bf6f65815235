/*
 * Checks the look-up from an error code to its text, both through the public functions and against
 * the tables themselves. A general look-up walks a chain of tables and answers "Unknown Error" at
 * its end; a separate table holds 16-bit device register codes, and one variant falls back to it
 * with the low half of the code. Look-ups in a single table behave differently on a miss: they
 * return false and leave the output untouched. The sample lists fix chosen texts, while the last
 * tests go through the tables entry by entry and count them.
 */
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorTextTables.h"
#include "core/error/ErrorTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace
{
// One expected answer: the text that must come out and the value the look-up must return. A code
// can be unknown and still have a text, since a miss in the chain gives "Unknown Error".
struct TextCase
{
    uint32_t code;
    const char* text;
    bool known;
};

// A sample of every table, with the texts' odd spellings and the codes that share a text.
const TextCase kChainCases[] = {
    // library and general
    {0x00000000, "", true},
    {0x10000001, "Internal error", true},
    {0x10000004, "Bad virtual device name", true},
    {0x1000000B, "Timeout", true},
    {0x10000010, "Function not supported", true},
    {0x10000019, "Variable name not found", true},
    {0x10000020, "Bad device state", true},
    {0x10000022, "Path does not exist", true},
    {0x10000025, "No logic supply voltage", true},
    {0x1000002C, "Parameter access denied", true},
    {0x10000030, "Unknown parameter export/import failure", true},
    // interfaces and ports
    {0x20000001, "Opening interface error", true},
    {0x2000000B, "Access denied", true},
    {0x21000002, "RS232 read data error", true},
    {0x22000001, "CAN receive frame error", true},
    {0x23000004, "USB reloading devices error", true},
    {0x24000001, "HID write data error", true},
    {0x25000002, "Error reading EtherCAT Frame", true},
    {0x26000001, "Error writing TwinCAT-ADS Frame", true},
    // protocol framing and transport
    {0x31000001, "Negative acknowledge received", true},
    {0x31000002, "Bad CRC received", true},
    {0x32000002, "Requested CAN frame not received", true},
    {0x33000005, "Infoteam Serial Protocol - Chunk Size too hihg", true},
    {0x34000003, "Bad CRC received", true},
    {0x34000004, "Bad data size received", true},
    {0x34000007, "Serial data frame not received", true},
    {0x35000001, "EtherCAT - Failed sent frame", true},
    {0x35000003, "EtherCAT - Frame not received", true},
    // SDO abort codes
    {0x05030000, "Toggle error", true},
    {0x05040001, "Client/server specifier error", true},
    {0x06020000, "Object does not exist", true},
    {0x06040047, "General internal Incompatibility error", true},
    {0x06070012, "Service parameter too high", true},
    {0x06070013, "Service Parameter too low", true},
    {0x06090036, "Maximum less minimum error", true},
    {0x08000022, "Wrong device state", true},
    // device network, gateway and communication codes; those shared with the SDO layer
    {0x0A000002, "Node Id is unknown", true},
    {0x0F00FFB9, "CAN ID error", true},
    {0x0F00FFBF, "Illegal command", true},
    {0x0F00FFC0, "Wrong NMT state", true},
    {0x0FFFFFF1, "Communication Aborted", true},
    {0x0FFFFFFC, "Can Port is not valid", true},
    {0x0FFFFFFF, "Communication Timeout", true},
    // device SDO layer
    {0x0F00FFB7, "SubIndex does not exist", true},
    {0x0F00FFBA, "Sdo Abort", true},
    {0x0F00FFE8, "Max. less Min.", true},
    {0x0F00FFF1, "Internal Incomp Error", true},
    {0x0F00FFF6, "Object is ReadOnly", true},
    {0x0F00FFFF, "Toggle Error", true},
    // segmented transfer and data history
    {0x0F00FFC2, "Segmented Transfer Required", true},
    {0x0F010072, "Data History Buffer Overrun: Please reduce sampling rate or/and number of variables", true},
    // device level
    {0x51000001, "Bad data size received", true},
    {0x51000003, "Bad EtherCAT SII Category Type", true},
    {0x5100000B, "Controller gain not supported", true},
    // codes that occur but have no text
    {0x10000023, "Unknown Error", false},
    {0x1000001A, "Unknown Error", false},
    {0x10000024, "Unknown Error", false},
    {0x25000003, "Unknown Error", false},
    {0x27000001, "Unknown Error", false},
    {0x27000002, "Unknown Error", false},
    {0x34000008, "Unknown Error", false},
    {0x0F00FFC1, "Unknown Error", false},
    {0x10002310, "Unknown Error", false},
    {0xFFFFFFFF, "Unknown Error", false},
};

// The codes are register values of at most 16 bits, kept in the wider type so that both lists
// share one struct. A miss here gives an empty text, unlike in the chain.
const TextCase kRegisterCases[] = {
    // drive codes
    {0x1000, "Generic Error", true},
    {0x2310, "Over Current", true},
    {0x5113, "Supply Voltage is too low", true},
    {0x738B, "Biss Encoder Error", true},
    {0x8110, "CAN Overrun (Objects lost)", true},
    {0x8181, "EtherCAT Initialization Error", true},
    {0x8182, "EtherCAT Rx Queue Overflow Error", true},
    {0x8A88, "Safe Torque Off (STO) Error", true},
    {0xFF01, "System Overloaded Error", true},
    {0xFF22, "Auto Tuning Max System Speed Error", true},
    {0xFFFF, "No Logic Error", true},
    // further drive codes
    {0x5114, "Supply Voltage Output Stage is too low", true},
    {0xFF04, "Hallsensor not found", true},
    {0xFF0A, "Position Sensor Breach", true},
    {0xFF0C, "Interpolated Position Mode Error", true},
    {0xFF0E, "Position Sensor Breach", true},
    // programmable controller codes
    {0x5530, "Hardware Error by accessing nonvolatile memory", true},
    {0x6181, "Error occurred at interpreting code", true},
    {0x6182, "Error occured at executing native code", true},
    {0x6310, "Error occured at saving or restoring retain variables", true},
    {0x6388, "Failed network bootup! Mandatory Node is not defined as slave", true},
    {0x81FC, "CAN Frame Error warning level detected", true},
    // not in the table
    {0x0023, "", false},
    {0xFFC1, "", false},
    {0x0000, "", false},
};

// The code-to-text look-up chain, table by table.
const std::vector<std::span<const CErrorTextEntry>> kChainTables = {
    kLibraryErrorTexts,   kInterfaceErrorTexts,     kProtocolErrorTexts,  kSdoAbortTexts,
    kDeviceNetworkErrorTexts, kDeviceSdoErrorTexts, kDeviceTransferErrorTexts, kDeviceLevelErrorTexts,
};
}

TEST(ErrorTexts, GetErrorTextGivesEachTablesTextAndUnknownErrorOtherwise)
{
    for (const TextCase& entry : kChainCases)
    {
        // The old content must be replaced in both outcomes: by "Unknown Error" for a miss, and by
        // an empty text for code 0, which counts as known.
        CStdStr text("previous");
        EXPECT_EQ(CErrorHandling::GetErrorText(entry.code, &text), entry.known) << std::hex << entry.code;
        EXPECT_EQ(text, entry.text) << std::hex << entry.code;
    }
    // Null gives false although the code has a text, so the return value also tells whether a text
    // was delivered.
    EXPECT_FALSE(CErrorHandling::GetErrorText(0x10000001, nullptr));
}

TEST(ErrorTexts, DeviceErrorRegisterTextsCoverAllThreeGroups)
{
    for (const TextCase& entry : kRegisterCases)
    {
        CStdStr text;
        // The look-up takes 16 bits; the cast loses nothing because the listed codes fit.
        EXPECT_EQ(GetDeviceErrorRegisterText(static_cast<uint16_t>(entry.code), &text), entry.known)
            << std::hex << entry.code;
        EXPECT_EQ(text, entry.text) << std::hex << entry.code;
    }
    EXPECT_FALSE(GetDeviceErrorRegisterText(0x1000, nullptr));
}

// The chain is asked first and the register table only after a miss. 0x10002310 is unknown to the
// chain, its low half 0x2310 is a register code, and the result is "Over Current". 0x0F00FFFF ends
// in 0xFFFF, which is a register code too, yet the chain's "Toggle Error" wins. 0x10000023 misses
// twice, as 0x0023 is no register code, and ends as "Unknown Error" with false.
TEST(ErrorTexts, RegisterFallbackUsesTheLow16BitsOfCodesWithoutText)
{
    const TextCase cases[] = {
        {0x10002310, "Over Current", true},
        {0x20001000, "Generic Error", true},
        {0x0FFFFF01, "System Overloaded Error", true},
        // A code that the chain knows keeps its own text even when its low bits name a register.
        {0x0F00FFFF, "Toggle Error", true},
        {0x10000001, "Internal error", true},
        {0x10000023, "Unknown Error", false},
        {0x0F00FFC1, "Unknown Error", false},
    };
    for (const TextCase& entry : cases)
    {
        CStdStr text;
        EXPECT_EQ(CErrorHandling::GetErrorTextWithRegisterFallback(entry.code, &text), entry.known)
            << std::hex << entry.code;
        EXPECT_EQ(text, entry.text) << std::hex << entry.code;
    }
    // This code would be found through the fallback, so false comes from the null output.
    EXPECT_FALSE(CErrorHandling::GetErrorTextWithRegisterFallback(0x10002310, nullptr));
}

// A miss must not touch the output, so that several tables can be tried in turn with the same text
// object. The foreign codes are mostly ones that another table answers: 0x34000004 belongs to the
// protocol table, although the device level table has an entry with the same text under
// 0x51000001.
TEST(ErrorTexts, SingleTableLookUpsKeepTheOutputForCodesTheyDoNotHold)
{
    struct
    {
        // The look-ups share one signature, which lets a row name the function it tests.
        bool (*lookUp)(uint32_t, CStdStr*);
        uint32_t foreignCode;
        uint32_t ownCode;
        const char* ownText;
    } const cases[] = {
        {GetLibraryErrorText, 0x20000001, 0x10000003, "Handle not valid"},
        {GetInterfaceErrorText, 0x10000001, 0x23000003, "USB rescanning devices error"},
        {GetProtocolErrorText, 0x51000001, 0x33000001, "Infoteam Serial Protocol - Bad Acknowledge received"},
        {GetDeviceLevelErrorText, 0x34000004, 0x51000002, "Homing Error"},
        {GetSdoAbortText, 0x0F00FFFF, 0x05040000, "SDO timeout"},
        {GetDeviceSdoErrorText, 0x0F00FFBF, 0x0F00FFBD, "Error Length"},
        {GetDeviceCommunicationErrorText, 0x0F00FFC1, 0x0FFFFFF9, "Segmented Transfer Error"},
        // The network look-up answers the SDO-layer codes too.
        {GetDeviceNetworkErrorText, 0x05030000, 0x0F00FFF5, "Object does not exist"},
    };
    for (const auto& entry : cases)
    {
        // Stays in place through the miss and is overwritten by the hit that follows on the same
        // object.
        CStdStr text("kept");
        EXPECT_FALSE(entry.lookUp(entry.foreignCode, &text)) << std::hex << entry.foreignCode;
        EXPECT_EQ(text, "kept");
        EXPECT_TRUE(entry.lookUp(entry.ownCode, &text)) << std::hex << entry.ownCode;
        EXPECT_EQ(text, entry.ownText);
        // Null is refused even for a code the table holds.
        EXPECT_FALSE(entry.lookUp(entry.ownCode, nullptr));
    }
}

// A code may stand in more than one table, but only with the same text. The chain stops at its
// first match, so a second, different text would never be shown; within one table a repeated code
// is an error in any case.
TEST(ErrorTexts, TablesHoldEachCodeOnceAndEveryEntryIsReachable)
{
    std::map<uint32_t, std::string> seen;
    for (std::span<const CErrorTextEntry> table : kChainTables)
    {
        // Starts empty for each table, while the map above lives on across them to compare texts
        // between tables.
        std::set<uint32_t> inTable;
        for (const CErrorTextEntry& entry : table)
        {
            EXPECT_TRUE(inTable.insert(entry.code).second) << "twice in one table: " << std::hex << entry.code;
            // An existing entry is not overwritten: added is then false and the iterator points to
            // the text seen first, which the next line compares.
            const auto [it, added] = seen.emplace(entry.code, entry.text);
            EXPECT_TRUE(added || it->second == entry.text) << "two texts for " << std::hex << entry.code;

            CStdStr text;
            // Reading the entry back through the public function proves that the chain includes
            // this table and that no earlier one hides the entry.
            EXPECT_TRUE(CErrorHandling::GetErrorText(entry.code, &text)) << std::hex << entry.code;
            EXPECT_EQ(text, entry.text) << std::hex << entry.code;
        }
    }

    // Register codes are collected apart from the chain's codes, since they are a number range of
    // their own: 0x1000 here has nothing to do with a 32-bit code.
    std::set<uint32_t> registers;
    for (const CErrorTextEntry& entry : kDeviceErrorRegisterTexts)
    {
        // The look-up takes 16 bits, so a larger code could never be found, and the cast below
        // would turn it into another one.
        EXPECT_LE(entry.code, 0xFFFFu);
        EXPECT_TRUE(registers.insert(entry.code).second) << "twice: " << std::hex << entry.code;
        CStdStr text;
        EXPECT_TRUE(GetDeviceErrorRegisterText(static_cast<uint16_t>(entry.code), &text));
        EXPECT_EQ(text, entry.text);
    }
}

// Catches an entry that was lost or added unnoticed, which the walk over the tables can't see
// because it checks just what is there. Whoever adds or removes a code has to change the count
// here too. As codes don't repeat within a table, each count is also the number of different codes
// in it.
TEST(ErrorTexts, TablesHoldTheFullSetOfCodes)
{
    EXPECT_EQ(std::size(kLibraryErrorTexts), 41u);
    EXPECT_EQ(std::size(kInterfaceErrorTexts), 25u);
    EXPECT_EQ(std::size(kProtocolErrorTexts), 22u);
    EXPECT_EQ(std::size(kDeviceLevelErrorTexts), 11u);
    EXPECT_EQ(std::size(kSdoAbortTexts), 28u);
    EXPECT_EQ(std::size(kDeviceNetworkErrorTexts), 16u);
    EXPECT_EQ(std::size(kDeviceSdoErrorTexts), 33u);
    EXPECT_EQ(std::size(kDeviceTransferErrorTexts), 2u);
    // The register table is not part of the chain, whose eight tables above add up to 178 entries.
    EXPECT_EQ(std::size(kDeviceErrorRegisterTexts), 98u);
}
