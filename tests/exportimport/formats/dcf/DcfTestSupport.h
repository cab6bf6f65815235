// What the DCF tests share: loading a DCF from bytes and storing one into bytes through memory
// files, generated object dictionaries of every data type, a dump of a dictionary that two
// dictionaries are compared by, and the paths of the files checked in beside the tests.
#pragma once

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace dcftest
{
inline std::string SourcePath(const std::string& name)
{
    return std::string(TARVEX_TEST_SOURCE_DIR) + "/tests/exportimport/formats/dcf/" + name;
}

// The texts of the report's object errors, each "kind index sub name: text", and their codes.
struct SObjectErrors
{
    std::vector<std::string> lines;
    std::vector<uint32_t> codes;
};

inline SObjectErrors ObjectErrorsOf(const CParameterExportImportReportHandling& report)
{
    SObjectErrors errors;
    for (const auto& network : report.GetNetworks())
    {
        for (const auto& error : network->GetObjectErrors())
        {
            char head[32];
            std::snprintf(head, sizeof head, "%d %04X %u ", error->kind, error->index,
                          static_cast<unsigned>(error->subIndex));
            errors.lines.push_back(head + error->parameterName + ": " + error->errorDescription);
            errors.codes.push_back(error->errorCode);
        }
    }
    return errors;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Loads the bytes into the file object (a memory file named "test.dcf").
inline int LoadBytes(CDcfParameterFile& file, const std::string& bytes)
{
    CMemFile memory;
    memory.SetFilePath("test.dcf");
    memory.Write(bytes.data(), bytes.size());
    return file.Load(nullptr, memory, nullptr);
}

// The bytes that Store writes; empty when it fails.
inline std::string StoreBytes(CDcfParameterFile& file)
{
    CMemFile memory;
    memory.SetFilePath("test.dcf");
    if (!file.Store(nullptr, memory, nullptr))
    {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(memory.GetData()), memory.GetLength());
}

// Whether the section has the key.
inline bool HasKey(const CDcfParameterFile& file, const char* section, const char* key)
{
    CStdStr value;
    return file.GetDocument()->GetValue(section, key, &value);
}

inline std::string ValueHex(const CObjectEntry& entry)
{
    std::string text;
    char digits[3];
    for (const uint8_t byte : entry.m_value)
    {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

inline std::string DumpEntry(const CObjectEntry& entry)
{
    std::ostringstream line;
    line << std::hex << entry.GetIndex() << "sub" << static_cast<unsigned>(entry.GetSubIndex()) << std::dec << "|"
         << entry.m_parameterName << "|" << static_cast<unsigned>(entry.m_objectType) << "|" << entry.m_dataType << "|"
         << entry.m_accessType << "|" << entry.m_defaultValue << "|" << entry.m_lowLimit << "|" << entry.m_highLimit
         << "|" << entry.m_pdoMapping << "|" << entry.m_objFlags << "|" << ValueHex(entry);
    // How integer values show matters where there is a default value to take it from.
    if (!entry.m_defaultValue.empty())
    {
        line << "|format " << entry.m_numberFormat;
    }
    return line.str();
}

// One line per entry: a structured entry's header and then its sub-entries, in dictionary order.
inline std::string DumpDictionary(const CObjectDictionary& dictionary)
{
    std::string dump;
    for (const auto& entry : dictionary.GetEntries())
    {
        if (const auto* plain = dynamic_cast<const CObjectEntry*>(entry.get()))
        {
            dump += DumpEntry(*plain) + "\n";
            continue;
        }
        const auto& structured = dynamic_cast<const CStructuredObjectEntry&>(*entry);
        std::ostringstream header;
        header << std::hex << structured.GetIndex() << std::dec << " record|" << structured.m_parameterName << "|"
               << static_cast<unsigned>(structured.m_objectType) << "\n";
        dump += header.str();
        for (const auto& sub : structured.GetSubEntries())
        {
            dump += "  " + DumpEntry(dynamic_cast<const CObjectEntry&>(*sub)) + "\n";
        }
    }
    return dump;
}

// A plain entry with its texts; the value is given as bytes (none when empty).
class CTestEntry : public CObjectEntry
{
public:
    CTestEntry(uint16_t index, uint8_t subIndex, const std::string& name, int dataType, int access,
               const std::string& defaultValue, const std::string& value = std::string())
    {
        SetIndex(index);
        SetSubIndex(subIndex);
        SetName(name);
        m_objectType = 7;
        SetDataType(dataType);
        m_accessType = access;
        SetDefaultValueText(defaultValue);
        SetObjFlagsText("0");
        if (!value.empty())
        {
            SetValue(value.data(), static_cast<uint32_t>(value.size()));
        }
    }
};

template <typename T>
std::string Bytes(T number)
{
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &number, sizeof(T));
    return bytes;
}

// A dictionary drawn from the seed: objects of every data type the model holds values of (with
// values at the ends of their ranges), a domain, a write-only object, records and arrays with
// sub-indices past 9 and past 15, names with characters of Windows-1252 beyond ASCII, in the order
// the lists of a DCF give them back.
inline void GenerateDictionary(uint32_t seed, CObjectDictionary& dictionary)
{
    std::mt19937 random(seed);
    const auto pick = [&random](uint32_t count) { return static_cast<uint32_t>(random() % count); };
    const char* const kNames[] = {"Motor Temperature \xC2\xB0"
                                  "C",
                                  "Gr\xC3\xB6\xC3\x9F"
                                  "e",
                                  "Price \xE2\x82\xAC",
                                  "Plain name", "Quote \xE2\x80\x9Cx\xE2\x80\x9D"};
    const auto name = [&](const char* base) { return std::string(base) + " " + kNames[pick(std::size(kNames))]; };
    const int kAccess[] = {AccessRW, AccessRWR, AccessRWW, AccessRO, AccessConst};

    dcftest::CTestEntry deviceType(0x1000, 0, "Device Type", DataTypeUInt32, AccessRO, "0x00020192",
                                        Bytes<uint32_t>(0x00020192 + pick(7)));
    dictionary.AddEntry(&deviceType);
    CStructuredObjectEntry identity;
    identity.SetIndex(0x1018);
    identity.SetName("Identity Object");
    identity.m_objectType = 9;
    dcftest::CTestEntry count(0x1018, 0, "Number of Entries", DataTypeUInt8, AccessRO, "4", Bytes<uint8_t>(4));
    identity.AddSubEntry(&count);
    for (uint8_t sub = 1; sub <= 4; ++sub)
    {
        dcftest::CTestEntry field(0x1018, sub, name("Identity"), DataTypeUInt32, AccessRO, "0x00000000",
                                       Bytes<uint32_t>(random()));
        identity.AddSubEntry(&field);
    }
    dictionary.AddEntry(&identity);

    // A mapping record with sub-indices up to 0x10 and an array up to 0x1F.
    for (const uint16_t index : {uint16_t{0x1600}, uint16_t{0x6000}})
    {
        CStructuredObjectEntry structured;
        structured.SetIndex(index);
        structured.SetName(name(index == 0x1600 ? "Receive PDO Mapping" : "Inputs"));
        structured.m_objectType = index == 0x1600 ? 9 : 8;
        const uint8_t last = index == 0x1600 ? 0x10 : 0x1F;
        dcftest::CTestEntry number(index, 0, "Number of mapped objects", DataTypeUInt8, AccessRW, "0",
                                        Bytes<uint8_t>(last));
        structured.AddSubEntry(&number);
        for (uint8_t sub = 1; sub <= last; ++sub)
        {
            dcftest::CTestEntry element(index, sub, name("Element"), index == 0x1600 ? DataTypeUInt32 : DataTypeInt16,
                                             kAccess[pick(std::size(kAccess))], pick(2) ? "0" : "0x0000",
                                             index == 0x1600 ? Bytes<uint32_t>(random()) : Bytes<int16_t>(static_cast<int16_t>(random())));
            element.m_pdoMapping = static_cast<int>(pick(2));
            structured.AddSubEntry(&element);
        }
        dictionary.AddEntry(&structured);
    }

    // One object per data type, with the ends of each range among the values.
    struct SType
    {
        int dataType;
        std::string value;
        const char* defaultValue;
    };
    const bool low = pick(2) == 0;
    const SType types[] = {
        {DataTypeBoolean, Bytes<uint8_t>(low ? 0 : 1), ""},
        {DataTypeInt8, Bytes<int8_t>(low ? INT8_MIN : INT8_MAX), "-1"},
        {DataTypeInt16, Bytes<int16_t>(low ? INT16_MIN : INT16_MAX), "0x0000"},
        {DataTypeInt32, Bytes<int32_t>(low ? INT32_MIN : INT32_MAX), "0"},
        {DataTypeUInt8, Bytes<uint8_t>(low ? 0 : UINT8_MAX), "0x00"},
        {DataTypeUInt16, Bytes<uint16_t>(low ? 0 : UINT16_MAX), "7"},
        {DataTypeUInt32, Bytes<uint32_t>(low ? 0 : UINT32_MAX), "0x00000000"},
        // Values the three decimals of the written text hold exactly.
        {DataTypeFloat, Bytes<float>(static_cast<float>(static_cast<int>(pick(4000)) - 2000) / 8.0f), "0"},
        {DataTypeString, std::string("Zelto ") + (low ? "\xC3\xA9t\xC3\xA9" : "90 \xC2\xB0") + '\0', ""},
        {DataTypeReal64, Bytes<double>(static_cast<double>(random() % 100000) / -8.0), "1"},
        {DataTypeInt64, Bytes<int64_t>(low ? INT64_MIN : INT64_MAX), "0x0000000000000000"},
        {DataTypeUInt64, Bytes<uint64_t>(low ? 0 : UINT64_MAX), "18446744073709551615"},
        {DataTypeDomain, std::string(), ""},
    };
    uint16_t index = 0x2000;
    for (const SType& type : types)
    {
        dcftest::CTestEntry entry(index, 0, name("Parameter"), type.dataType, kAccess[pick(std::size(kAccess))],
                                       type.defaultValue, type.value);
        if (type.dataType != DataTypeString && type.dataType != DataTypeDomain && type.dataType != DataTypeBoolean)
        {
            entry.SetLowLimitText(pick(2) ? "0" : "");
            entry.SetHighLimitText(pick(2) ? "100" : "");
        }
        entry.m_pdoMapping = static_cast<int>(pick(2));
        entry.SetObjFlagsText(std::to_string(pick(4)));
        dictionary.AddEntry(&entry);
        index += static_cast<uint16_t>(1 + pick(0x100));
    }
    // A write-only object keeps no value in the file.
    dcftest::CTestEntry command(0x5FFF, 0, name("Command"), DataTypeUInt16, AccessWO, "0");
    dictionary.AddEntry(&command);
}
}
