/*
 * Builds one command catalogue per device family at compile time from a single table of
 * definitions. Each table row has room for five ids, one per family, and a family's catalogue is
 * made of the rows in which its id is not 0. MakeCatalogue filters the table once for each family
 * into a constant array, and GetDcsFamilyCatalogue only picks the array for the family asked for.
 * Table and arrays are constants, so no call order matters. A new family needs an enumerator, an
 * id field, a case in both switches and its own array.
 */
#include "device/DcsCommandTable.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace
{
using namespace ParameterType;

// The id of a command in each family; 0 where the family does not have the command.
struct SFamilyIds
{
    // Rows name only the families they serve, and the defaults fill in the rest: {.kora = 0x0000E,
    // .kora2 = 0x2000E} leaves kora3, kora4 and soriv at 0, so that row reaches two catalogues.
    // Designated initializers must follow declaration order, so swapping fields here would stop
    // rows that name several families from compiling.
    uint32_t kora = 0;
    uint32_t kora2 = 0;
    uint32_t kora3 = 0;
    uint32_t kora4 = 0;
    // The digits after the first need not agree between families: the WriteObject row that gives
    // Kora3 0x50011 and Soriv 0x60011 gives Kora4 0x70013. An id therefore has to be read from its
    // own column and cannot be computed from another family's id.
    uint32_t soriv = 0;
};

// Even a small difference calls for a second row. SendCANFrame has one row for Kora, which returns
// nothing, and one for Kora2 and Kora4, which return an errorCode. The two SegmentWriteFile rows
// differ only in the spelling of the last return's name, so joining them would rename it for one
// family.
struct SDcsCommandRow
{
    // At least one id has to be set, as a row with all five at 0 enters no catalogue. Within one
    // family an id should stand in a single row: the filter does not look for repeats and would
    // copy both.
    SFamilyIds ids;
    const char* name;
    // The short form {1, "index", UInt16} sets index, name and type and leaves the other members
    // at their defaults; the designated form serves entries that also set visibility, editability,
    // a default value or confidentiality. A defaultSize matches the type beside it: 2 for UInt16,
    // 1 for UInt8. Indexes count up from 0 without gaps, so kPassword, whose index is 0, can only
    // stand first.
    std::initializer_list<SParameterDefinition> parameters;
    // Empty where the command gives nothing back, as in AbortTransfer. An errorCode mostly stands
    // at index 0, but "Get ESM State" returns state at 0 and errorCode at 1, so code that reads
    // returns must not rely on the position.
    std::initializer_list<SParameterDefinition> returnParameters;
};

// The password that selects a file on the device; trace lines never show it.
constexpr SParameterDefinition kPassword = {.index = 0, .name = "password", .type = UInt32, .confidential = 1};

// One row per definition; where families differ in a parameter (a default, a hidden flag, a
// return), each variant has a row of its own.
constexpr SDcsCommandRow kRows[] = {
    // Serial object transfer
    {{.kora = 0x0000A},
     "ReadODObject",
     {{.index = 0, .name = "nodeId", .type = UInt16, .defaultSize = 2, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt16},
      {.index = 3, .name = "nbOfBytesToRead", .type = UInt16, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt16}, {1, "segmentedRead", UInt16}, {2, "nbOfBytesRead", UInt16}, {3, "data", Void}}},
    {{.kora = 0x0000B},
     "ReadODObjectNextSegment",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {.index = 1, .name = "nbOfBytesToRead", .type = UInt16, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt16}, {1, "segmentedRead", UInt16}, {2, "nbOfBytesRead", UInt16}, {3, "data", Void}}},
    {{.kora = 0x0000C},
     "WriteODObject",
     {{.index = 0, .name = "nodeId", .type = UInt16, .defaultSize = 2, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt16},
      {3, "nbOfBytesToWrite", UInt16},
      {4, "segmentByteLength", UInt16},
      {5, "data", Void},
      {.index = 6, .name = "signedDataType", .type = Int32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt16}, {1, "segmentedWrite", UInt16}, {2, "nbOfBytesWritten", UInt16}}},
    {{.kora = 0x0000D},
     "WriteODObjectNextSegment",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "nbOfBytesToWrite", UInt16},
      {2, "data", Void},
      {.index = 3, .name = "signedDataType", .type = Int32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt16}, {1, "segmentedWrite", UInt16}, {2, "nbOfBytesWritten", UInt16}}},
    // Network management
    {{.kora = 0x0000E, .kora2 = 0x2000E},
     "SendNMTService",
     {{.index = 0, .name = "nodeIdentifier", .type = UInt16, .defaultSize = 2, .defaultValue = 1},
      {1, "commandSpecifier", UInt16}},
     {}},
    {{.kora4 = 0x70020},
     "SendNMTService", {{0, "nodeIdentifier", UInt16}, {1, "commandSpecifier", UInt16}}, {}},
    // Object dictionary
    {{.kora = 0x00010, .kora2 = 0x20010},
     "ReadObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {.index = 3, .name = "objectLength", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {{.kora = 0x00011, .kora2 = 0x20011},
     "WriteObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {3, "data", Void},
      {.index = 4, .name = "objectLength", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}}},
    {{.kora = 0x00012, .kora2 = 0x20012},
     "InitiateSegmentedRead",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1}},
     {{0, "errorCode", UInt32}}},
    {{.kora = 0x00013, .kora2 = 0x20013},
     "InitiateSegmentedWrite",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "nodeId", .type = UInt8, .defaultSize = 1, .defaultValue = 1},
      {3, "objectLength", UInt32}},
     {{0, "errorCode", UInt32}}},
    {{.kora = 0x00014, .kora2 = 0x20014},
     "SegmentRead",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "controlByte", UInt8},
      {2, "dummyByte", UInt8}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "data", Void}}},
    {{.kora = 0x00015, .kora2 = 0x20015},
     "SegmentWrite",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "controlByte", UInt8},
      {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "dummyByte", UInt8}}},
    {{.kora = 0x00016, .kora2 = 0x20016},
     "AbortSegmentedTransfer",
     {{.index = 0, .name = "nodeId", .type = UInt16, .visible = 0, .editable = 0, .defaultSize = 2, .defaultValue = 1},
      {1, "index", UInt16},
      {2, "subIndex", UInt8},
      {3, "abortCode", UInt32}},
     {}},
    {{.kora3 = 0x50010, .kora4 = 0x70010},
     "ReadObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {{.kora3 = 0x50011, .kora4 = 0x70013, .soriv = 0x60011},
     "WriteObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {2, "data", Void},
      {.index = 3, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "dataSize", UInt32}}},
    {{.kora3 = 0x50012},
     "InitiateSegmentedRead",
     {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "dataSize", UInt32}},
     {{0, "errorCode", UInt32}, {1, "completeSize", UInt32}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {{.kora3 = 0x50013, .soriv = 0x60013},
     "InitiateSegmentedWrite",
     {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "completeSize", UInt32}, {3, "dataSize", UInt32},
      {4, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "dataSizeMax", UInt32}, {2, "dataWritten", UInt32}}},
    {{.kora3 = 0x50014, .soriv = 0x60014},
     "SegmentRead", {{0, "toggle", Bool}, {1, "dataSize", UInt32}},
     {{0, "errorCode", UInt32}, {1, "moreSegments", Bool}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {{.kora3 = 0x50015, .soriv = 0x60015},
     "SegmentWrite",
     {{0, "toggle", Bool}, {1, "moreSegments", Bool}, {2, "dataSize", UInt32}, {3, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "dataWritten", UInt32}, {2, "dataSizeMax", UInt32}}},
    {{.kora3 = 0x50016, .kora4 = 0x70016, .soriv = 0x60016},
     "AbortTransfer", {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "abortCode", UInt32}}, {}},
    {{.kora4 = 0x70011},
     "InitiateSegmentedRead",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "completeSize", UInt32}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {{.kora4 = 0x70012},
     "SegmentedRead", {{0, "controlByte", UInt8}, {1, "dataSize", UInt32}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    {{.kora4 = 0x70014},
     "InitiateSegmentedWrite", {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "dataSize", UInt32}},
     {{0, "errorCode", UInt32}}},
    {{.kora4 = 0x70015},
     "SegmentedWrite", {{0, "controlByte", UInt8}, {1, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "controlByte", UInt8}, {2, "dataWritten", UInt32}}},
    {{.soriv = 0x60010},
     "ReadObject",
     {{0, "index", UInt16},
      {1, "subIndex", UInt8},
      {.index = 2, .name = "dataSize", .type = UInt32, .visible = 0, .editable = 0},
      {.index = 3, .name = "completeAccess", .type = Bool, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {{.soriv = 0x60012},
     "InitiateSegmentedRead",
     {{0, "index", UInt16}, {1, "subIndex", UInt8}, {2, "dataSize", UInt32},
      {.index = 3, .name = "completeAccess", .type = Bool, .visible = 0, .editable = 0}},
     {{0, "errorCode", UInt32}, {1, "completeSize", UInt32}, {2, "dataRead", UInt32}, {3, "data", Void}}},
    // CAN frames
    {{.kora = 0x00020},
     "SendCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "data", Void}}, {}},
    {{.kora = 0x00021, .kora2 = 0x20021, .kora4 = 0x70031},
     "RequestCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {{.kora = 0x00022, .kora2 = 0x20022, .kora4 = 0x70032},
     "ReadCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "timeout", UInt32}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {{.kora2 = 0x20020, .kora4 = 0x70030},
     "SendCANFrame", {{0, "cobId", UInt16}, {1, "length", UInt16}, {2, "data", Void}},
     {{0, "errorCode", UInt32}}},
    // LSS frames
    {{.kora = 0x00030, .kora2 = 0x20030, .kora4 = 0x70040},
     "SendLSSFrame", {{0, "data", Void}}, {{0, "errorCode", UInt32}}},
    {{.kora = 0x00031, .kora2 = 0x20031, .kora4 = 0x70041},
     "ReadLSSFrame", {{.index = 0, .name = "timeout", .type = UInt16, .defaultSize = 2, .defaultValue = 10}},
     {{0, "errorCode", UInt32}, {1, "data", Void}}},
    // EtherCAT slave controller registers
    {{.kora3 = 0x50020, .kora4 = 0x70050, .soriv = 0x60020},
     "ReadRegister", {{0, "address", UInt16}, {1, "length", UInt16}},
     {{0, "errorCode", UInt32}, {1, "lengthRead", UInt16}, {2, "data", Void}}},
    {{.kora3 = 0x50021, .kora4 = 0x70051, .soriv = 0x60021},
     "WriteRegister", {{0, "address", UInt16}, {1, "length", UInt16}, {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "lengthWritten", UInt16}}},
    // EtherCAT state machine
    {{.kora3 = 0x50030, .soriv = 0x60030},
     "Init ESM",
     {{0, "vendorId", UInt32},
      {1, "productCode", UInt32},
      {2, "revisionNo", UInt32},
      {3, "sm MBoxOut", UInt64},
      {4, "sm MBoxIn", UInt64},
      {5, "sm Outputs", UInt64},
      {6, "sm Inputs", UInt64},
      {7, "fmmu 0", Void},
      {8, "fmmu 1", Void}},
     {{0, "errorCode", UInt32}}},
    {{.kora3 = 0x50031, .kora4 = 0x70061, .soriv = 0x60031},
     "Change ESM State", {{0, "state", UInt16}}, {{0, "errorCode", UInt32}}},
    {{.kora4 = 0x70060},
     "Init ESM",
     {{0, "vendorId", UInt32},
      {1, "productCode", UInt32},
      {2, "revisionNo", UInt32},
      {3, "sm MBoxOut", UInt64},
      {4, "sm MBoxIn", UInt64},
      {5, "sm Outputs", UInt64},
      {6, "sm Inputs", UInt64},
      {7, "fmmu 0", Void},
      {8, "fmmu 1", Void},
      {9, "eeprom BootStrap", UInt64}},
     {{0, "errorCode", UInt32}}},
    {{.kora4 = 0x70062},
     "Get ESM State", {}, {{0, "state", UInt16}, {1, "errorCode", UInt32}}},
    // Files
    {{.kora4 = 0x70070, .soriv = 0x60040},
     "ReadFile", {kPassword, {1, "filename", Void}}, {{0, "errorCode", UInt32}, {1, "data", Void}}},
    {{.kora4 = 0x70071, .soriv = 0x60041},
     "WriteFile", {kPassword, {1, "filename", Void}, {2, "data", Void}}, {{0, "errorCode", UInt32}}},
    {{.kora4 = 0x70072, .soriv = 0x60042},
     "InitiateSegmentedWriteFile", {kPassword, {1, "filename", Void}}, {{0, "errorCode", UInt32}}},
    {{.kora4 = 0x70073, .soriv = 0x60043},
     "InitiateSegmentedReadFile", {kPassword, {1, "filename", Void}}, {{0, "errorCode", UInt32}}},
    {{.kora4 = 0x70075, .soriv = 0x60045},
     "SegmentReadFile", {{0, "segmentNumber", UInt32}},
     {{0, "errorCode", UInt32}, {1, "moreSegments", Bool}, {2, "data", Void}}},
    {{.kora4 = 0x70074},
     "SegmentWriteFile", {{0, "segmentNumber", UInt32}, {1, "moreSegments", Bool}, {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "dataWritten", UInt32}, {2, "isBusy", Bool}, {3, "progressInPerMille", UInt32}}},
    {{.soriv = 0x60044},
     "SegmentWriteFile", {{0, "segmentNumber", UInt32}, {1, "moreSegments", Bool}, {2, "data", Void}},
     {{0, "errorCode", UInt32}, {1, "dataWritten", UInt32}, {2, "isBusy", Bool}, {3, "progressInPermille", UInt32}}},
};

constexpr uint32_t IdIn(const SFamilyIds& ids, EDcsFamily family)
{
    switch (family)
    {
    case EDcsFamily::Kora:
        return ids.kora;
    case EDcsFamily::Kora2:
        return ids.kora2;
    case EDcsFamily::Kora3:
        return ids.kora3;
    case EDcsFamily::Kora4:
        return ids.kora4;
    case EDcsFamily::Soriv:
        return ids.soriv;
    }
    // Reached only with a value that is no enumerator; 0 then reads as "not in this family", so
    // each row would be skipped. The switch has no default case, which lets compilers warn about a
    // new enumerator that is not handled.
    return 0;
}

// The rows of one family with the family's ids, in table order.
template <EDcsFamily Family>
constexpr auto MakeCatalogue()
{
    // The first pass counts the rows, because the array's size must be a constant expression. That
    // is also why the family is a template parameter: a count computed from an ordinary function
    // parameter could not size the array. The table gives 17 rows for Kora, 13 for Kora2, 11 for
    // Kora3, 24 for Kora4 and 17 for Soriv.
    constexpr size_t count = static_cast<size_t>(std::count_if(
        std::begin(kRows), std::end(kRows), [](const SDcsCommandRow& row) { return IdIn(row.ids, Family) != 0; }));
    // Both passes use the same test, id not 0, so the second fills each slot exactly once. If the
    // tests drifted apart, surplus slots would stay empty definitions, while a write past the end
    // would fail to compile, since the arrays below are constant expressions.
    std::array<SCommandDefinition, count> commands{};
    size_t next = 0;
    for (const SDcsCommandRow& row : kRows)
    {
        const uint32_t id = IdIn(row.ids, Family);
        // For Kora2 the first four rows have id 0 and are passed over. The fifth, SendNMTService,
        // goes to slot 0 with id 0x2000E; the Kora4 variant after it is skipped, and ReadObject
        // with 0x20010 takes slot 1.
        if (id != 0)
        {
            // The slot number advances only for rows taken, which leaves no gaps. The resulting
            // order is not ascending by id: Kora4 starts with 0x70020, then 0x70010 and 0x70013,
            // so a binary search by id over a catalogue could miss entries.
            commands[next++] = {id, row.name, row.parameters, row.returnParameters};
        }
    }
    return commands;
}

// The length is part of an array's type and differs between families such as Kora and Kora2, hence
// auto. All five arrays have static storage, so a catalogue that merely refers to one stays valid
// for the whole run.
constexpr auto kKoraCommands = MakeCatalogue<EDcsFamily::Kora>();
constexpr auto kKora2Commands = MakeCatalogue<EDcsFamily::Kora2>();
constexpr auto kKora3Commands = MakeCatalogue<EDcsFamily::Kora3>();
constexpr auto kKora4Commands = MakeCatalogue<EDcsFamily::Kora4>();
constexpr auto kSorivCommands = MakeCatalogue<EDcsFamily::Soriv>();
}

// Turns arrays of different lengths into the one CommandCatalogue type, so callers need not know
// how many commands a family has.
CommandCatalogue GetDcsFamilyCatalogue(EDcsFamily family)
{
    switch (family)
    {
    case EDcsFamily::Kora:
        return kKoraCommands;
    case EDcsFamily::Kora2:
        return kKora2Commands;
    case EDcsFamily::Kora3:
        return kKora3Commands;
    case EDcsFamily::Kora4:
        return kKora4Commands;
    case EDcsFamily::Soriv:
        return kSorivCommands;
    }
    // A value outside the enumeration gets a default catalogue instead of some other family's
    // commands.
    return {};
}
