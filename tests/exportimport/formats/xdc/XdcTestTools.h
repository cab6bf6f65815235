// What the XDC tests share: loading and storing through memory files, the fixtures, generated
// object dictionaries with their comparison, and the independent checkers (xmllint, python3).
#pragma once

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/ObjectEntryIterator.h"
#include "core/od/StructuredObjectEntry.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/formats/xdc/XdcParameterFile.h"
#include "support/TemporaryFolder.h"
#include "support/ToolRun.h"
#include "support/XmlLint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace xdctest
{
// A fixed path: without python3 there, PythonObjectValues fails the test, whereas IsWellFormed
// lets a missing xmllint pass.
constexpr const char* kPython = "/usr/bin/python3";

inline std::string ReadFileText(const std::string& path)
{
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty text and no error here.
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

inline std::string DataPath(const std::string& name)
{
    return std::string(TARVEX_TEST_SOURCE_DIR) + "/tests/data/" + name;
}

inline std::string Fixture(const std::string& name)
{
    // A missing fixture arrives as an empty text, so it is noticed only once the test uses it.
    return ReadFileText(DataPath("xdc/" + name));
}

// The text with its first occurrence of the piece replaced.
inline std::string Replaced(std::string text, const std::string& piece, const std::string& replacement)
{
    const size_t position = text.find(piece);
    // A piece that is not found fails the test but does not end it; the text goes back unchanged,
    // and later checks then run on the unedited text.
    EXPECT_NE(position, std::string::npos) << piece;
    if (position != std::string::npos)
    {
        text.replace(position, piece.size(), replacement);
    }
    return text;
}

inline int LoadText(CXdcParameterFile& file, const std::string& text)
{
    // The memory file ends with this function, while callers go on reading from and writing to the
    // parameter file, which therefore must not need it after Load.
    CMemFile memory;
    memory.Write(text.data(), text.size());
    memory.SetFilePath("/memory/test.xdc");
    return file.Load(nullptr, memory, nullptr);
}

// The stored text; empty when Store failed.
inline std::string StoreText(CXdcParameterFile& file)
{
    CMemFile memory;
    if (!file.Store(nullptr, memory, nullptr))
    {
        return std::string();
    }
    // Built from pointer and length, so the text does not depend on a closing zero, and copied
    // before the memory file goes out of scope.
    return std::string(reinterpret_cast<const char*>(memory.GetData()), static_cast<size_t>(memory.GetLength()));
}

// The file errors' descriptions and the object errors of the report, one text each.
inline std::vector<std::string> ReportTexts(const CParameterExportImportReportHandling& report)
{
    std::vector<std::string> texts;
    // A file error comes first if there is one, then the object errors network by network, so
    // expected lists must be in that order. The network's name is not part of the text.
    if (const auto* error = report.GetFileError())
    {
        texts.push_back(error->GetDescription());
    }
    for (const auto& network : report.GetNetworks())
    {
        for (const auto& error : network->GetObjectErrors())
        {
            CStdStr text;
            // The index has four hexadecimal digits but the sub-index is decimal: index 0x2000
            // with sub-index 1 gives "2000.1", and sub-index 0xFF shows as 255.
            text.Format("%d %04X.%u %s", error->kind, error->index, error->subIndex, error->errorDescription.c_str());
            texts.push_back(text);
        }
    }
    return texts;
}

// xmllint accepts the text as well-formed XML.
inline ::testing::AssertionResult IsWellFormed(const std::string& text)
{
    // Without the tool the check passes, so a success does not prove that the text was examined.
    if (!xmltest::HaveXmlLint())
    {
        return ::testing::AssertionSuccess() << "xmllint is not installed";
    }
    const int status = xmltest::RunXmlLint(text);
    if (status != 0)
    {
        return ::testing::AssertionFailure() << "xmllint answered " << status;
    }
    return ::testing::AssertionSuccess();
}

// The elements of the object lists as python3's xml.etree reads them: "index.sub=value" for each
// object and sub-object, the value empty without "actualValue", in document order.
inline std::vector<std::string> PythonObjectValues(const std::string& text)
{
    CTemporaryFolder folder;
    const std::string path = folder.WriteFile("written.xdc", text);
    // An object with sub-objects gives a line for each of them and none for itself; one without
    // gives a single line with sub-index 0. The sub-index is read as hexadecimal and printed as
    // decimal, so "0A" becomes 10. The output is written as UTF-8 bytes so that it does not depend
    // on the locale of the process.
    const std::string script = folder.WriteFile("values.py", R"(import sys
import xml.etree.ElementTree as tree
out = []
for element in tree.parse(sys.argv[1]).getroot().iter():
    name = element.tag.rsplit('}', 1)[-1]
    if name == 'CANopenObject':
        index = element.get('index')
        if element.find('{*}CANopenSubObject') is None:
            out.append('%s.0=%s' % (index, element.get('actualValue', '')))
        for sub in element.findall('{*}CANopenSubObject'):
            out.append('%s.%d=%s' % (index, int(sub.get('subIndex'), 16), sub.get('actualValue', '')))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)");
    if (RunTool({kPython, script, path}, folder.PathOf("out"), folder.PathOf("err")) != 0)
    {
        // The failure is recorded here, and the empty list makes a comparison with expected values
        // fail as well.
        ADD_FAILURE() << "python3: " << folder.ReadFile("err");
        return {};
    }
    std::vector<std::string> lines;
    std::string output = folder.ReadFile("out");
    size_t start = 0;
    // Each line is closed by a line feed, the last one too, since the script adds one; text after
    // the final line feed would be lost. A document without objects yields one empty line, which
    // is skipped. A value that contains a line feed would be split into two entries.
    for (size_t end = output.find('\n'); end != std::string::npos; start = end + 1, end = output.find('\n', start))
    {
        if (end > start)
        {
            lines.push_back(output.substr(start, end - start));
        }
    }
    return lines;
}

// The same listing made from a dictionary: the value text each entry's element gets.
inline std::vector<std::string> DictionaryObjectValues(const CObjectDictionary& dictionary)
{
    std::vector<std::string> lines;
    const auto entries = CObjectEntryIterator::Create(&dictionary);
    for (bool more = entries->First(); more; more = entries->Next())
    {
        const CObjectEntry* entry = entries->GetCurrent();
        CStdStr value;
        // A write-only entry has no value in the file, so its line ends at the equals sign, as
        // does that of an entry whose value gives no text.
        if (entry->m_accessType == AccessWO || !entry->GetValueText(&value))
        {
            value.clear();
        }
        // XML cannot hold a zero character, so zeros that end the value text have no counterpart
        // in the listing read from the file.
        while (!value.empty() && value.back() == '\0')
        {
            value.pop_back();
        }
        CStdStr line;
        // The script prints the index attribute as it stands in the file, so equal lists also show
        // that the writer uses four digits in capitals.
        line.Format("%04X.%u=%s", entry->GetIndex(), entry->GetSubIndex(), value.c_str());
        lines.push_back(line);
    }
    return lines;
}

// A data type with value texts that are valid for it; MakeEntry takes both the default and the
// value from the same list, which must not be empty because it divides by its size.
struct SGeneratedType
{
    int dataType;
    std::vector<std::string> values;
};

// Every data type an object list carries, with value texts that read back to the same bytes.
inline const std::vector<SGeneratedType>& GeneratedTypes()
{
    // Built once, on the first call, so references into it stay valid. The integers include limits
    // of their ranges, and the floating-point values are exact binary fractions, such as 0.125,
    // which lose nothing when converted to text and back.
    static const std::vector<SGeneratedType> types = {
        {DataTypeBoolean, {"TRUE", "FALSE"}},
        {DataTypeInt8, {"-128", "127", "0", "-1"}},
        {DataTypeInt16, {"-32768", "32767", "-2"}},
        {DataTypeInt32, {"-2147483648", "2147483647", "123456"}},
        {DataTypeInt64, {"-9223372036854775807", "9223372036854775807", "42"}},
        {DataTypeUInt8, {"0", "255", "0x7F"}},
        {DataTypeUInt16, {"0", "65535", "0x1234"}},
        {DataTypeUInt32, {"0", "4294967295", "0xDEADBEEF"}},
        {DataTypeUInt64, {"0", "18446744073709551615", "0x0123456789ABCDEF"}},
        {DataTypeFloat, {"1.5", "-2.25", "0.125"}},
        {DataTypeReal64, {"1024.5", "-0.375"}},
        {DataTypeString, {"Drehzahl", "Gr\xC3\xB6\xC3\x9F" "e \xC2\xB5s", "\xE6\xB8\xA9\xE5\xBA\xA6", "<a&b>\"'"}},
    };
    return types;
}

// A plain entry of the generator: name, type, access, mapping, default, flags and value.
inline std::unique_ptr<CObjectEntry> MakeEntry(std::mt19937& random, uint16_t index, uint8_t subIndex)
{
    // Each draw moves the sequence on, so adding, removing or reordering one changes what a seed
    // produces from there on. Plain remainders are used on the raw numbers, whose sequence the C++
    // standard fixes for std::mt19937.
    const auto& types = GeneratedTypes();
    const SGeneratedType& type = types[random() % types.size()];
    auto made = std::make_unique<CObjectEntry>();
    CObjectEntry& entry = *made;
    entry.SetIndex(index);
    entry.SetSubIndex(subIndex);
    CStdStr name;
    name.Format("Object %04X.%u %s", index, subIndex, (random() % 3 == 0) ? "\xC3\x9C" "bersetzung" : "value");
    entry.SetName(name);
    entry.m_objectType = 7;
    entry.SetDataType(type.dataType);
    entry.m_accessType = static_cast<int>(random() % 6);
    entry.m_pdoMapping = static_cast<int>(random() % 2);
    // About one entry in four gets an empty default, and below about one in five gets no value, so
    // both the set and the unset case occur in the dictionaries.
    entry.SetDefaultValueText(random() % 4 == 0 ? "" : type.values[random() % type.values.size()]);
    entry.SetObjFlagsText(std::to_string(random() % 4));
    if (random() % 5 != 0)
    {
        // Set after the data type, by which the text is converted; a table text that does not
        // convert fails the test here and not later in the comparison.
        EXPECT_TRUE(entry.SetValueText(type.values[random() % type.values.size()])) << name;
    }
    return made;
}

// Plain and structured entries at rising indexes.
inline void GenerateDictionary(unsigned seed, CObjectDictionary* dictionary)
{
    // The generator starts from the seed alone, so a seed that fails in a test can be repeated by
    // itself.
    std::mt19937 random(seed);
    uint16_t index = 0x1000;
    const int count = 5 + static_cast<int>(random() % 20);
    for (int position = 0; position < count; ++position)
    {
        // Each step is 1 to 0x300, so indexes rise strictly and never repeat. With at most 24
        // entries the highest possible index is 0x1000 + 24 * 0x300 = 0x5800, which does not
        // overflow 16 bits.
        index = static_cast<uint16_t>(index + 1 + random() % 0x300);
        if (random() % 3 == 0)
        {
            CStructuredObjectEntry structured;
            structured.SetIndex(index);
            structured.SetName("Record " + std::to_string(index));
            structured.m_objectType = random() % 2 == 0 ? 8 : 9;
            const int subEntries = 1 + static_cast<int>(random() % 6);
            // Sub-indexes start at 0 or 1 and rise by 1 to 3, so lists with gaps and lists without
            // sub-index 0 occur. Six sub-entries reach 1 + 5 * 3 = 16 at most, well within the 8
            // bits of the cast.
            unsigned subIndex = random() % 2;
            for (int sub = 0; sub < subEntries; ++sub, subIndex += 1 + random() % 3)
            {
                structured.AddSubEntry(MakeEntry(random, index, static_cast<uint8_t>(subIndex)).get());
            }
            dictionary->AddEntry(&structured);
        }
        else
        {
            dictionary->AddEntry(MakeEntry(random, index, 0).get());
        }
    }
}

// What reading a written entry gives back: RWR and RWW become RW, a constant loses its mapping, a
// write-only entry its value; a Boolean keeps its value.
inline void ExpectReadBack(const CObjectEntry& written, const CObjectEntry& read)
{
    // Names the entry in each failure below. The checks do not stop at the first difference, so
    // one run shows every field that differs.
    SCOPED_TRACE(written.m_parameterName);
    EXPECT_EQ(read.m_parameterName, written.m_parameterName);
    EXPECT_EQ(read.m_objectType, written.m_objectType);
    EXPECT_EQ(read.m_dataType, written.m_dataType);
    const int access = written.m_accessType == AccessRWR || written.m_accessType == AccessRWW ? AccessRW
                                                                                                 : written.m_accessType;
    EXPECT_EQ(read.m_accessType, access);
    // Goes by the written access type: a constant is stored with the mapping "no" whatever its
    // entry says.
    EXPECT_EQ(read.m_pdoMapping, written.m_accessType == AccessConst ? 0 : written.m_pdoMapping);
    EXPECT_EQ(read.m_defaultValue, written.m_defaultValue);
    EXPECT_EQ(read.GetObjFlags(), written.GetObjFlags());
    if (written.m_accessType == AccessWO)
    {
        EXPECT_TRUE(read.m_value.empty());
    }
    else
    {
        EXPECT_EQ(read.m_value, written.m_value);
    }
}

// The arguments are not interchangeable: a written RWR matches a read RW, but not the other way
// round. A failed ASSERT leaves this function only, and the calling test goes on.
inline void ExpectSameDictionary(const CObjectDictionary& written, const CObjectDictionary& read)
{
    // Entries are compared by position, so the order counts too, and the equal size keeps the
    // indexing below within both lists.
    ASSERT_EQ(read.GetEntries().size(), written.GetEntries().size());
    for (size_t position = 0; position < written.GetEntries().size(); ++position)
    {
        const CObjectEntryBase& expected = *written.GetEntries()[position];
        const CObjectEntryBase& actual = *read.GetEntries()[position];
        ASSERT_EQ(actual.GetIndex(), expected.GetIndex());
        // Must come before the casts: only the written entry is asked for its kind, and the read
        // one is cast to the same class on the strength of this check.
        ASSERT_EQ(actual.GetClassTag(), expected.GetClassTag());
        if (expected.IsKindOf("CObjectEntry"))
        {
            ExpectReadBack(static_cast<const CObjectEntry&>(expected), static_cast<const CObjectEntry&>(actual));
            continue;
        }
        // An entry that is not a CObjectEntry is taken to be structured. Of the object itself the
        // index, class, name and object type are compared; the remaining fields are checked on its
        // sub-entries.
        const auto& expectedSubs = static_cast<const CStructuredObjectEntry&>(expected).GetSubEntries();
        const auto& actualSubs = static_cast<const CStructuredObjectEntry&>(actual).GetSubEntries();
        EXPECT_EQ(actual.m_parameterName, expected.m_parameterName);
        EXPECT_EQ(actual.m_objectType, expected.m_objectType);
        ASSERT_EQ(actualSubs.size(), expectedSubs.size());
        for (size_t sub = 0; sub < expectedSubs.size(); ++sub)
        {
            // Sub-entries are cast without a check, so they must be plain entries, as
            // GenerateDictionary makes them.
            const auto& expectedSub = static_cast<const CObjectEntry&>(*expectedSubs[sub]);
            const auto& actualSub = static_cast<const CObjectEntry&>(*actualSubs[sub]);
            EXPECT_EQ(actualSub.GetSubIndex(), expectedSub.GetSubIndex());
            ExpectReadBack(expectedSub, actualSub);
        }
    }
}
} // namespace xdctest
