/*
 * Converts a DCF file into an XDC file that is built on a template. PrepareStart loads both once
 * as an early check, and Convert later loads them again, reads the source sections, fills the
 * object dictionaries and writes them back into the XDC file. A source of the earlier device
 * generation is split over a master, an internal and a slave dictionary, after which its PDO
 * mappings are moved to variables the new networks have; any other source goes into the master
 * dictionary whole. The list of network dictionaries is ordered: position 0 is the internal
 * network, position 1 the slave network. The run flag is checked between the stages, and the
 * target is stored only if all of them succeeded.
 */
#include "exportimport/engine/jobs/DcfToXdcParameterConversion.h"

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/ObjectEntryIterator.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "exportimport/engine/devices/LumoParameterDevice.h"
#include "exportimport/engine/jobs/JobSteps.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "exportimport/formats/xdc/XdcParameterFile.h"
#include "parameters/description/DcfSections.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace
{
const char* const kMasterNetwork = "Master Network";
const char* const kInternalNetwork = "Internal Network";
const char* const kSlaveNetwork = "Slave Network";

// Where a source object goes in one of the three parts: the objects of the index range and the
// subindex range, moved by the two offsets.
struct SObjectMapping
{
    uint16_t firstIndex;
    uint16_t lastIndex;
    uint8_t firstSubIndex;
    uint8_t lastSubIndex;
    // Signed, because most moves go down: 0x5003 with -0x3000 becomes 0x2003.
    int indexOffset;
    int subIndexOffset;
};

// Objects for the master part. The last row takes only sub 1 of 0x5280 to 0x529F, whose values
// SplitObjectDictionary converts before it copies them.
constexpr SObjectMapping kMasterMappings[] = {
    {0x1000, 0x1003, 0, 255, 0, 0},           {0x1008, 0x1008, 0, 255, 0, 0}, {0x1018, 0x1018, 0, 255, 0, 0},
    {0x5003, 0x5005, 0, 255, -0x3000, 0},     {0x4F51, 0x4F51, 0, 255, -0x3000, 0},
    {0x5280, 0x529F, 1, 1, 0, 0},
};

// Objects for the slave network. Where a row is limited to subs 1 to 127, the subs from 128 belong
// to the internal table, and sub 0 is in neither, so it is not copied. The -1 moves 0x1281 to
// 0x1280, since 0x1280 itself goes to the internal network.
constexpr SObjectMapping kSlaveMappings[] = {
    {0x1005, 0x1007, 0, 255, 0, 0}, {0x1017, 0x1017, 0, 255, 0, 0}, {0x1019, 0x1019, 0, 255, 0, 0},
    {0x1F80, 0x1F80, 0, 255, 0, 0}, {0x1F89, 0x1F89, 0, 255, 0, 0}, {0x1016, 0x1016, 1, 127, 0, 0},
    {0x1F26, 0x1F27, 1, 127, 0, 0}, {0x1F81, 0x1F81, 1, 127, 0, 0}, {0x1F84, 0x1F88, 1, 127, 0, 0},
    {0x1281, 0x12FF, 0, 255, -1, 0}, {0x1400, 0x141F, 0, 255, 0, 0}, {0x1600, 0x161F, 0, 255, 0, 0},
    {0x1800, 0x181F, 0, 255, 0, 0}, {0x1A00, 0x1A1F, 0, 255, 0, 0}, {0x5000, 0x5001, 0, 255, 0, 0},
};

// Objects for the internal network. The -127 renumbers the upper subindexes from 1: sub 128
// becomes 1 and sub 255 becomes 128. The PDO rows move down by 0x100, so 0x1500 becomes 0x1400 and
// 0x1B03 becomes 0x1A03. Rows such as 0x1005 to 0x1007 are in the slave table as well, so those
// objects are copied to both networks.
constexpr SObjectMapping kInternalMappings[] = {
    {0x1005, 0x1007, 0, 255, 0, 0},        {0x1019, 0x1019, 0, 255, 0, 0},        {0x1280, 0x1280, 0, 255, 0, 0},
    {0x1F80, 0x1F80, 0, 255, 0, 0},        {0x1F89, 0x1F89, 0, 255, 0, 0},        {0x1016, 0x1016, 128, 128, 0, -127},
    {0x5017, 0x5017, 0, 255, -0x4000, 0},  {0x1500, 0x1503, 0, 255, -0x100, 0},   {0x1700, 0x1703, 0, 255, -0x100, 0},
    {0x1900, 0x1903, 0, 255, -0x100, 0},   {0x1B00, 0x1B03, 0, 255, -0x100, 0},   {0x1F26, 0x1F27, 128, 255, 0, -127},
    {0x1F81, 0x1F81, 128, 255, 0, -127},   {0x1F84, 0x1F88, 128, 255, 0, -127},
};

// Looks for the first row that covers both index and subindex; the ranges within one table must
// therefore not overlap. With the internal table, 0x1016 sub 128 gives 0x1016 sub 1. Without a
// match the two outputs keep their old values, so callers may use them only after true.
bool MapObject(std::span<const SObjectMapping> mappings, uint16_t index, uint8_t subIndex, uint16_t* targetIndex,
               uint8_t* targetSubIndex)
{
    for (const SObjectMapping& mapping : mappings)
    {
        if (index >= mapping.firstIndex && index <= mapping.lastIndex && subIndex >= mapping.firstSubIndex &&
            subIndex <= mapping.lastSubIndex)
        {
            *targetIndex = static_cast<uint16_t>(index + mapping.indexOffset);
            *targetSubIndex = static_cast<uint8_t>(subIndex + mapping.subIndexOffset);
            return true;
        }
    }
    return false;
}

// The process variables of both images: the index, its direction, its direct-address prefix and
// its IEC type name.
struct SProcessVariableKind
{
    uint16_t index;
    bool input;
    const char* prefix;
    const char* typeName;
};

constexpr SProcessVariableKind kProcessVariableKinds[] = {
    {0xA000, true, "%IB", "SINT"},   {0xA040, true, "%IB", "USINT"},  {0xA0C0, true, "%IW", "INT"},
    {0xA100, true, "%IW", "UINT"},   {0xA1C0, true, "%ID", "DINT"},   {0xA200, true, "%ID", "UDINT"},
    {0xA400, true, "%IL", "LINT"},   {0xA440, true, "%IL", "ULINT"},  {0xA480, false, "%QB", "SINT"},
    {0xA4C0, false, "%QB", "USINT"}, {0xA540, false, "%QW", "INT"},   {0xA580, false, "%QW", "UINT"},
    {0xA640, false, "%QD", "DINT"},  {0xA680, false, "%QD", "UDINT"}, {0xA880, false, "%QL", "LINT"},
    {0xA8C0, false, "%QL", "ULINT"},
};

// Null means that the index holds no process variable, which CollectProcessVariables uses as its
// filter.
const SProcessVariableKind* FindProcessVariableKind(uint16_t index)
{
    for (const SProcessVariableKind& kind : kProcessVariableKinds)
    {
        if (kind.index == index)
        {
            return &kind;
        }
    }
    return nullptr;
}

// The three helpers below take a PDO mapping word apart: index in the upper 16 bits, then the
// subindex, then the length in bits. 0xA1000110 is index 0xA100, sub 1, 16 bits, which WordBytes
// turns into 2 bytes.
uint16_t WordIndex(uint32_t word)
{
    return static_cast<uint16_t>(word >> 16);
}

uint8_t WordSubIndex(uint32_t word)
{
    return static_cast<uint8_t>(word >> 8);
}

uint32_t WordBytes(uint32_t word)
{
    return (word & 0xFF) / 8;
}

bool Contains(const CDcfToXdcParameterConversion::VariableList& list, uint32_t word)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

// The 4-byte mapping word an entry holds; false for any other value.
bool ReadMappingWord(const CObjectEntry& entry, uint32_t* word)
{
    // The size test also passes over sub 0 of a mapping object, which holds a one-byte count and
    // no mapping word. The value is stored with the low byte first: 10 01 00 A1 reads as
    // 0xA1000110.
    if (entry.m_value.size() != 4)
    {
        return false;
    }
    *word = uint32_t{entry.m_value[0]} | uint32_t{entry.m_value[1]} << 8 | uint32_t{entry.m_value[2]} << 16 |
            uint32_t{entry.m_value[3]} << 24;
    // A word of 0 is an unused mapping slot and must not be taken for a variable.
    return *word != 0;
}

// The source's byte code of 0x5280 to 0x529F sub 1 as the 16-bit code of the new device: 0 gives
// 0x0101, 1 to 127 give 0x0200 plus the value, 255 gives 0; other values stay as they are. An
// UNSIGNED8 entry without exactly one byte is not copied.
bool ConvertByteCode(CObjectEntry& entry)
{
    if (entry.m_dataType != DataTypeUInt8)
    {
        // An entry of another type is left alone and counts as ready to copy.
        return true;
    }
    if (entry.m_value.size() != 1)
    {
        return false;
    }
    const uint8_t value = entry.m_value[0];
    uint16_t converted = 0;
    if (value == 0)
    {
        converted = 0x0101;
    }
    else if (value <= 127)
    {
        // For example 5 becomes 0x0205, which is stored as the bytes 05 02.
        converted = static_cast<uint16_t>(0x0200 + value);
    }
    else if (value != 255)
    {
        // 128 to 254 leave here with type and length unchanged; CopyByteCode widens them if the
        // target needs it. 255 takes no branch and keeps the 0 set above.
        return true;
    }
    const uint8_t bytes[2] = {static_cast<uint8_t>(converted), static_cast<uint8_t>(converted >> 8)};
    // Type and value change together so that the entry's declared size still fits its two bytes.
    entry.SetDataType(DataTypeUInt16);
    entry.SetValue(bytes, sizeof(bytes));
    return true;
}

// The source's byte code as a number in the size of the target entry's type, so that a code the
// conversion leaves as one byte (128 to 254) is kept by a 16-bit entry. A number the entry's type
// cannot hold is not copied and fails; a dictionary without that entry takes nothing and is no
// failure.
bool CopyByteCode(const CObjectEntry& source, CObjectDictionary& target, uint16_t index, uint8_t subIndex)
{
    CObjectEntry* entry = target.FindEntry(index, subIndex);
    if (entry == nullptr)
    {
        return true;
    }
    std::vector<uint8_t> value = source.m_value;
    // A type without a fixed size reports 0; then the length of the source value is used.
    const size_t size = entry->GetDataTypeSize() != 0 ? entry->GetDataTypeSize() : value.size();
    // Only zero bytes may be cut off. A one-byte target takes 00 00 but refuses 05 02, because
    // dropping the 02 would change the number. The min keeps the start of the search inside the
    // value when the target is the larger one.
    if (std::any_of(value.begin() + static_cast<std::ptrdiff_t>(std::min(size, value.size())), value.end(),
                    [](uint8_t byte) { return byte != 0; }))
    {
        return false;
    }
    // Added bytes are high bytes, so the number stays the same: 80 becomes 80 00 in a 16-bit
    // entry.
    value.resize(size, 0);
    return entry->SetValue(value.data(), static_cast<uint32_t>(size));
}

// Copies size bytes of the source's value into the target dictionary's entry; a dictionary
// without that entry takes nothing and is no failure.
bool CopyValue(const CObjectEntry& source, CObjectDictionary& target, uint16_t index, uint8_t subIndex, uint32_t size)
{
    CObjectEntry* entry = target.FindEntry(index, subIndex);
    if (entry == nullptr)
    {
        return true;
    }
    std::vector<uint8_t> value(size);
    // The target is written only once the source value was read, so a failed read cannot overwrite
    // the template's value with the zeros of the buffer.
    return source.GetValue(value.data(), size) && entry->SetValue(value.data(), size);
}
} // namespace

CDcfToXdcParameterConversion::CDcfToXdcParameterConversion()
{
    CDcfToXdcParameterConversion::AddClassTag();
    CDcfToXdcParameterConversion::RenewParameterFiles();
}

CDcfToXdcParameterConversion::~CDcfToXdcParameterConversion()
{
    // Stops the job before the members and overrides used by Run go away.
    Stop();
}

// Replaces both files by empty ones, which drops everything loaded so far and makes earlier
// pointers to them invalid. The template file is not touched.
void CDcfToXdcParameterConversion::RenewParameterFiles()
{
    m_dcfFile = std::make_unique<CDcfParameterFile>();
    m_xdcFile = std::make_unique<CXdcParameterFile>();
}

void CDcfToXdcParameterConversion::AddClassTag()
{
    m_classTags = "-CDcfToXdcParameterConversion" + m_classTags;
}

// Checks source and template before the job's thread does any work, so that a file that cannot be
// loaded fails the start. What is loaded here is not relied on later, as Convert loads both files
// again.
int CDcfToXdcParameterConversion::PrepareStart()
{
    CreateTemplateFile();
    // A local flag fixed at 1 lets the load run through without depending on the job's own run
    // flag.
    const std::atomic<int> running{1};
    // A source that does not load names its cause in the report the host sees.
    if (m_dcfFile)
    {
        m_dcfFile->SetReportHandling(m_report);
    }
    // The source is tried first; if it fails, the state is set and the template is not loaded at
    // all.
    if (!m_dcfFile || m_dcfFile->LoadFromPath(this, m_sourceFileName, &running) == 0)
    {
        SetState(kStateFailed);
        return 0;
    }
    return LoadTemplate(m_templateFile.get());
}

int CDcfToXdcParameterConversion::GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                                    uint16_t* applicationNumber, uint16_t* applicationVersion)
{
    return CParameterJobTools::GetDeviceVersions(m_device, softwareVersion, hardwareVersion, applicationNumber,
                                                 applicationVersion);
}

int CDcfToXdcParameterConversion::GetFileTypes(CStdStr& sourceDescription, CStdStr& sourceExtension,
                                               CStdStr& targetDescription, CStdStr& targetExtension)
{
    return GetFileTypesOf(m_dcfFile.get(), m_xdcFile.get(), sourceDescription, sourceExtension, targetDescription,
                          targetExtension);
}

bool CDcfToXdcParameterConversion::IsSplitSource(const CObjectDictionary& source)
{
    // The earlier generation's devices name their versions in their own version object.
    CLumoParameterDevice earlierDevice;
    SVersionRecord versions;
    bool found = false;
    const auto iterator = CObjectEntryIterator::Create(&source);
    for (bool more = iterator->First(); more; more = iterator->Next())
    {
        // The call stands left of the || so that it is made for every entry, even after a hit.
        // With the operands swapped, the entries after the first hit would no longer be read into
        // the record.
        found = earlierDevice.GetVersionFromEntry(iterator->GetCurrent(), versions) != 0 || found;
    }
    // Only the top digit of the hardware version and the upper byte of the software version count:
    // 0x7012 with 0x0123 is split, 0x7012 with 0x0201 is not. Without a version entry the answer
    // is no.
    return found && (versions.hardwareVersion & 0xF000) == 0x7000 && (versions.softwareVersion & 0xFF00) == 0x0100;
}

// Copies one source entry to each part whose table names it, so 0x1005 reaches both slave and
// internal. Entries that no table names are dropped without being a failure. The result is false
// as soon as one needed copy failed. The entry is not const because a byte code is converted in
// place, which changes the source dictionary too.
bool CDcfToXdcParameterConversion::SplitObjectDictionary(CObjectEntry& entry, CObjectDictionary& master,
                                                         CObjectDictionary* slave, CObjectDictionary* internal)
{
    // An entry without a value leaves the template's value in place.
    if (entry.m_value.empty())
    {
        return true;
    }
    const uint16_t index = entry.GetIndex();
    const uint8_t subIndex = entry.GetSubIndex();
    bool copied = true;
    uint16_t targetIndex = 0;
    uint8_t targetSubIndex = 0;
    if (MapObject(kMasterMappings, index, subIndex, &targetIndex, &targetSubIndex))
    {
        if (index < 0x5280 || index > 0x529F)
        {
            copied = CopyValue(entry, master, targetIndex, targetSubIndex, static_cast<uint32_t>(entry.m_value.size()));
        }
        else if (ConvertByteCode(entry))
        {
            copied = CopyByteCode(entry, master, targetIndex, targetSubIndex);
        }
    }
    // A mapped copy into a network the template lacks fails.
    const std::pair<std::span<const SObjectMapping>, CObjectDictionary*> networks[] = {{kSlaveMappings, slave},
                                                                                      {kInternalMappings, internal}};
    for (const auto& [mappings, network] : networks)
    {
        if (MapObject(mappings, index, subIndex, &targetIndex, &targetSubIndex))
        {
            // The earlier result comes last in the condition: a copy is still made after a failure
            // elsewhere, yet the failure is kept.
            copied = network != nullptr &&
                     CopyValue(entry, *network, targetIndex, targetSubIndex, entry.GetDataTypeSize()) && copied;
        }
    }
    return copied;
}

// Gathers the mapping words of all process variables that can be mapped to a PDO, split by
// direction. Their order in the lists is the order of the dictionary, and FormatDirectAddress
// derives the byte offsets from it, so the lists must not be sorted or thinned out. False means
// only that the job was stopped; empty lists are a success.
bool CDcfToXdcParameterConversion::CollectProcessVariables(const CObjectDictionary& dictionary, VariableList& inputs,
                                                           VariableList& outputs)
{
    const auto iterator = CObjectEntryIterator::Create(&dictionary);
    for (bool more = iterator->First(); more; more = iterator->Next())
    {
        if (!IsRunning())
        {
            return false;
        }
        const CObjectEntry* entry = iterator->GetCurrent();
        const SProcessVariableKind* kind = entry != nullptr ? FindProcessVariableKind(entry->GetIndex()) : nullptr;
        if (kind == nullptr || entry->m_pdoMapping == 0 || entry->m_accessType == AccessConst)
        {
            continue;
        }
        // Builds the word in the form a PDO mapping uses, so that both can be compared directly:
        // 0xA100 sub 1 with 2 bytes gives 0xA1000110.
        const uint32_t word = uint32_t{entry->GetIndex()} << 16 | uint32_t{entry->GetSubIndex()} << 8 |
                              ((8 * entry->GetDataTypeSize()) & 0xFF);
        if (word != 0)
        {
            (kind->input ? inputs : outputs).push_back(word);
        }
    }
    return IsRunning();
}

// Runs after the split, since it works on the PDO mappings the split copied into the networks. The
// source variables are collected once and serve both networks.
bool CDcfToXdcParameterConversion::RemapProcessObjects(const CObjectDictionary& source, NetworkList& networks)
{
    VariableList inputs;
    VariableList outputs;
    if (!CollectProcessVariables(source, inputs, outputs))
    {
        return false;
    }
    // The number is the one printed in the new direct addresses; the position in the list is one
    // less.
    const std::pair<const char*, int> parts[] = {{kInternalNetwork, 1}, {kSlaveNetwork, 2}};
    for (const auto& [name, number] : parts)
    {
        SetNetworkName(name);
        ReportVersions();
        SetProcessText("Process Object Remapping");
        const size_t position = static_cast<size_t>(number - 1);
        // A network the template lacks is passed as null, which RemapNetwork turns away; the size
        // test at the end then makes the result false.
        CObjectDictionary* network = position < networks.size() ? networks[position].get() : nullptr;
        RemapNetwork(number, source, network, inputs, outputs);
    }
    ClearNetworkName();
    return networks.size() >= 2 && IsRunning();
}

// Works in two passes. First every mapping that is still valid is marked as kept, then the others
// get a free variable. In a single pass, an early slot could take a variable that a later slot
// already maps.
bool CDcfToXdcParameterConversion::RemapNetwork(int network, const CObjectDictionary& source,
                                                CObjectDictionary* target, const VariableList& sourceInputs,
                                                const VariableList& sourceOutputs)
{
    if (target == nullptr || !IsRunning())
    {
        return false;
    }
    VariableList targetInputs;
    VariableList targetOutputs;
    if (!CollectProcessVariables(*target, targetInputs, targetOutputs))
    {
        return false;
    }
    // Receive PDOs map the inputs, transmit PDOs the outputs.
    VariableList keptInputs;
    VariableList keptOutputs;
    CollectKeptVariables(*target, 0x1600, 0x17FF, sourceInputs, targetInputs, keptInputs);
    CollectKeptVariables(*target, 0x1A00, 0x1BFF, sourceOutputs, targetOutputs, keptOutputs);
    // Inputs and outputs have their own kept lists, so a choice in one direction does not limit
    // the other.
    ReplaceMappings(network, source, *target, 0x1600, 0x17FF, sourceInputs, targetInputs, keptInputs);
    ReplaceMappings(network, source, *target, 0x1A00, 0x1BFF, sourceOutputs, targetOutputs, keptOutputs);
    return IsRunning();
}

void CDcfToXdcParameterConversion::CollectKeptVariables(const CObjectDictionary& target, uint16_t firstIndex,
                                                        uint16_t lastIndex, const VariableList& sourceList,
                                                        const VariableList& targetList, VariableList& kept)
{
    const auto iterator = CObjectEntryIterator::Create(&target);
    for (bool more = iterator->First(); more; more = iterator->Next())
    {
        const CObjectEntry* entry = iterator->GetCurrent();
        uint32_t word = 0;
        // A word is kept when the same variable, with the same index, subindex and length, exists
        // in both source and target.
        if (entry != nullptr && entry->GetIndex() >= firstIndex && entry->GetIndex() <= lastIndex &&
            ReadMappingWord(*entry, &word) && Contains(sourceList, word) && Contains(targetList, word))
        {
            kept.push_back(word);
        }
    }
}

// Goes through the mapping slots of one direction and gives each variable the target lacks another
// one of the same index, and so of the same type and direction. Only values are changed and no
// entries are added, so the iterator stays usable.
void CDcfToXdcParameterConversion::ReplaceMappings(int network, const CObjectDictionary& source,
                                                   CObjectDictionary& target, uint16_t firstIndex, uint16_t lastIndex,
                                                   const VariableList& sourceList, const VariableList& targetList,
                                                   VariableList& kept)
{
    const auto iterator = CObjectEntryIterator::Create(&target);
    for (bool more = iterator->First(); more; more = iterator->Next())
    {
        CObjectEntry* entry = iterator->GetCurrent();
        uint32_t word = 0;
        // Words that are no process variable of the source, such as other mapped objects, stay as
        // they are.
        if (entry == nullptr || entry->GetIndex() < firstIndex || entry->GetIndex() > lastIndex ||
            !ReadMappingWord(*entry, &word) || !Contains(sourceList, word))
        {
            continue;
        }
        uint32_t newWord = word;
        if (!Contains(kept, word))
        {
            // Takes the first unused variable of the index. If the slot holds 0xA1000510 and the
            // target has 0xA1000110, already kept, and 0xA1000210, the slot gets 0xA1000210.
            const auto free = std::find_if(targetList.begin(), targetList.end(), [&](uint32_t candidate) {
                return WordIndex(candidate) == WordIndex(word) && !Contains(kept, candidate);
            });
            if (free == targetList.end())
            {
                // With no variable of this index left, the slot keeps its word and gets no line in
                // the report.
                continue;
            }
            newWord = *free;
            const uint8_t bytes[4] = {static_cast<uint8_t>(newWord), static_cast<uint8_t>(newWord >> 8),
                                      static_cast<uint8_t>(newWord >> 16), static_cast<uint8_t>(newWord >> 24)};
            entry->SetValue(bytes, sizeof(bytes));
            // Marks the variable as taken, so that the next slot does not get the same one.
            kept.push_back(newWord);
        }
        // Kept words are reported as well, since the same variable can have a different direct
        // address in the new layout.
        ReportDirectAddressConversion(network, source, word, sourceList, target, newWord, targetList);
    }
}

CStdStr CDcfToXdcParameterConversion::FormatDirectAddress(uint32_t word, const VariableList& list,
                                                          const int* network) const
{
    const SProcessVariableKind* kind = FindProcessVariableKind(WordIndex(word));
    const auto position = std::find(list.begin(), list.end(), word);
    // "Unknown" also appears when the job was stopped, not only for a word outside the list.
    if (kind == nullptr || position == list.end() || !IsRunning())
    {
        return "Unknown";
    }
    CStdStr text;
    if (network == nullptr)
    {
        uint32_t offset = 0;
        for (auto before = list.begin(); before != position; ++before)
        {
            offset += WordBytes(*before);
        }
        text.Format("%s %i.0: %s;", kind->prefix, static_cast<int>(offset), kind->typeName);
        return text;
    }
    // Groups are the runs of consecutive words of one index, numbered from 0; the offset counts
    // within the group.
    int group = 0;
    uint32_t offset = 0;
    for (auto before = list.begin(); before != position; ++before)
    {
        offset += WordBytes(*before);
        // Reading one element ahead stays within the list, because the loop ends before position,
        // which is itself an element.
        if (WordIndex(*(before + 1)) != WordIndex(*before))
        {
            ++group;
            offset = 0;
        }
    }
    text.Format("%s %i.%i.%i.0: %s;", kind->prefix, *network, group, static_cast<int>(offset), kind->typeName);
    return text;
}

void CDcfToXdcParameterConversion::ReportDirectAddressConversion(int network, const CObjectDictionary& source,
                                                                 uint32_t oldWord, const VariableList& sourceList,
                                                                 const CObjectDictionary& target, uint32_t newWord,
                                                                 const VariableList& targetList)
{
    CParameterExportImportNetwork* section = nullptr;
    // The report is optional; without a current network section the conversion goes on and just
    // leaves no line.
    if (m_report == nullptr || !m_report->GetCurrentNetwork(&section) || section == nullptr)
    {
        return;
    }
    // The null network selects the flat address form for the source, while the target address
    // carries its network number.
    section->AddDirectAddressConversion(source.GetParameterName(WordIndex(oldWord), WordSubIndex(oldWord)),
                                        WordIndex(oldWord), WordSubIndex(oldWord),
                                        FormatDirectAddress(oldWord, sourceList, nullptr),
                                        target.GetParameterName(WordIndex(newWord), WordSubIndex(newWord)),
                                        WordIndex(newWord), WordSubIndex(newWord),
                                        FormatDirectAddress(newWord, targetList, &network));
}

void CDcfToXdcParameterConversion::ReportVersions()
{
    if (!m_dcfFile || m_device == nullptr || m_report == nullptr)
    {
        return;
    }
    // Both arrays hold software version, hardware version, application number and application
    // version, in this order. Only the software versions go into the report.
    uint16_t fileVersions[4] = {};
    uint16_t deviceVersions[4] = {};
    // The device is asked only after the file gave its versions, and nothing is reported unless
    // both are known.
    if (m_dcfFile->ReadVersionsFromComments(fileVersions[0], fileVersions[1], fileVersions[2], fileVersions[3]) != 0 &&
        GetDeviceVersions(&deviceVersions[0], &deviceVersions[1], &deviceVersions[2], &deviceVersions[3]) != 0)
    {
        m_report->SetNetworkVersions(fileVersions[0], deviceVersions[0]);
    }
}

uint32_t CDcfToXdcParameterConversion::Run()
{
    // Convert uses these three files without checking them, so they are tested here.
    return RunConversion(m_dcfFile && m_xdcFile && m_templateFile, [this] { return Convert(); });
}

int CDcfToXdcParameterConversion::Convert()
{
    InitReport(m_dcfFile.get(), m_xdcFile.get());

    const std::atomic<int>* runFlag = GetRunFlag();
    CDcfParameterFile& dcf = *m_dcfFile;
    CXdcParameterFile& xdc = *m_xdcFile;
    CFileInfo fileInfo;
    FileSection::CDeviceInfo deviceInfo;
    CComments comments;
    CDummyUsage dummyUsage;
    CDeviceCommissioning commissioning;
    CObjectDictionary source;
    CObjectDictionary master;
    NetworkList networks;
    using Step = CJobSteps::Step;
    // The order matters: both files are loaded before anything is read from them, and FillFileInfo
    // follows ReadFileInfo because it works on the information read from the source.
    const Step reading[] = {
        [&] { return dcf.LoadFromPath(this, m_sourceFileName, runFlag); },
        [&] { return xdc.Load(this, *m_templateFile, runFlag); },
        [&] { return dcf.ReadFileInfo(this, fileInfo, runFlag); },
        [&] { return dcf.ReadComments(this, comments, runFlag); },
        [&] { return dcf.ReadDeviceInfo(this, deviceInfo, runFlag); },
        [&] { return dcf.ReadDummyUsageSection(this, dummyUsage, runFlag); },
        [&] { return dcf.ReadDeviceCommissioning(this, commissioning, runFlag); },
        [&] { return dcf.ReadObjectDictionary(this, source, runFlag); },
        [&] { return xdc.ReadObjectDictionary(this, master, runFlag); },
        [&] { return FillFileInfo(fileInfo, m_targetFileName, runFlag); },
    };
    int result = CJobSteps::Run(reading, m_runFlag) ? 1 : 0;

    uint32_t networkCount = 0;
    if (IsRunning() && xdc.GetDeviceCount(networkCount) != 0)
    {
        for (uint32_t network = 0; network < networkCount && IsRunning(); ++network)
        {
            auto dictionary = std::make_unique<CObjectDictionary>();
            // Reading ends at the first network that fails instead of passing over it, so a
            // dictionary's position in the list still equals its network number.
            if (xdc.ReadDeviceObjectDictionary(this, network, *dictionary, runFlag) == 0)
            {
                break;
            }
            networks.push_back(std::move(dictionary));
        }
    }

    if (IsRunning() && result != 0)
    {
        if (!IsSplitSource(source))
        {
            // The template's master entries are removed first, so the master part holds the
            // source's objects only. The networks keep the values of the template.
            master.Clear();
            for (const auto& entry : source.GetEntries())
            {
                master.AddEntry(entry.get());
            }
        }
        else
        {
            SetProcessText("ObjectDictionary Splitting");
            // A missing network stays null; SplitObjectDictionary then fails for the entries that
            // belong there.
            CObjectDictionary* internal = !networks.empty() ? networks[0].get() : nullptr;
            CObjectDictionary* slave = networks.size() >= 2 ? networks[1].get() : nullptr;
            const auto iterator = CObjectEntryIterator::Create(&source);
            for (bool more = iterator->First(); more && IsRunning(); more = iterator->Next())
            {
                CObjectEntry* entry = iterator->GetCurrent();
                if (entry != nullptr && !SplitObjectDictionary(*entry, master, slave, internal))
                {
                    // The loop goes on after a failure so that the master part, which is written
                    // in any case, still gets the remaining entries.
                    result = 0;
                }
            }
            // Remapping needs complete networks, so it is left out after a failed split.
            if (result != 0 && IsRunning() && !RemapProcessObjects(source, networks))
            {
                result = 0;
            }
        }
    }

    // The master part is written whatever the split gave; the networks only after a success.
    if (IsRunning())
    {
        SetNetworkName(kMasterNetwork);
        const Step writing[] = {
            [&] { return xdc.WriteFileInfo(this, fileInfo, runFlag); },
            [&] { return xdc.WriteDeviceInfo(this, deviceInfo, runFlag); },
            [&] { return xdc.WriteDummyUsage(dummyUsage); },
            [&] { return xdc.WriteDeviceCommissioning(this, commissioning, runFlag); },
            [&] { return xdc.WriteObjectDictionary(this, master, runFlag); },
        };
        if (!CJobSteps::Run(writing, m_runFlag))
        {
            // A failure here also keeps the networks from being written and the target from being
            // stored.
            result = 0;
        }
        ClearNetworkName();
    }
    // Each step writes to the XDC device with the same number as the dictionary's position in the
    // list.
    for (uint32_t network = 0; network < networks.size() && result != 0 && IsRunning(); ++network)
    {
        SetNetworkName(network == 0 ? kInternalNetwork : kSlaveNetwork);
        const Step writing[] = {
            [&] { return xdc.WriteDeviceFileInfo(network, fileInfo, runFlag); },
            [&] { return xdc.WriteDeviceInfoOfDevice(network, deviceInfo, runFlag); },
            [&] { return xdc.WriteDeviceDummyUsage(network, dummyUsage); },
            [&] { return xdc.WriteCommissioningOfDevice(network, commissioning, runFlag); },
            [&] { return xdc.WriteDeviceObjectDictionary(this, network, *networks[network], runFlag); },
        };
        if (!CJobSteps::Run(writing, m_runFlag))
        {
            result = 0;
        }
        ClearNetworkName();
    }
    // The contents are in the XDC file by now, so the dictionaries can be released before storing.
    networks.clear();
    // After a failure or a stop nothing is stored, so no half-converted target is written.
    if (result != 0 && IsRunning() && xdc.StoreToPath(this, m_targetFileName, runFlag) == 0)
    {
        result = 0;
    }
    return result;
}
