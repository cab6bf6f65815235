/*
 * Covers a single command parameter, the list of input and return parameters, their XML output and
 * their binary archive form. A parameter has a type and element count that fix the size of its
 * value, except for types such as Void and String, whose values may have any length. Most tests
 * build a parameter through Init, put raw bytes into it and compare what comes back byte for byte.
 * The archive tests share one stored byte sequence, which is compared with stored output, loaded,
 * shortened and altered at known offsets.
 */
#include "core/archive/Archive.h"
#include "core/command/ParameterInfo.h"
#include "core/xml/XXMLFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// A parameter without data gives an empty vector, so the tests can compare an empty value like any
// other.
Bytes ValueOf(const CParameterBase& parameter)
{
    const uint8_t* data = parameter.GetValueData();
    return data == nullptr ? Bytes() : Bytes(data, data + parameter.GetValueLength());
}

// A parameter of the type and count holding the bytes (fixed-size types: written whole).
std::unique_ptr<CParameter> MakeParameter(int type, uint32_t count, const Bytes& value)
{
    auto parameter = std::make_unique<CParameter>();
    // The last two arguments are visible and editable, in that order. Init already gives
    // fixed-size types a zero value, which is what remains when no bytes are passed.
    parameter->Init(0, "p", type, count, 1, 1);
    if (!value.empty())
    {
        parameter->SetValue(value.data(), static_cast<uint32_t>(value.size()));
    }
    return parameter;
}
}

// For a fixed-size type a wrong length still writes: the bytes that fit are copied, the rest keeps
// its old content, and the answer is false. One byte into AA BB gives 01 BB. Callers cannot take
// false to mean that the value is unchanged.
TEST(Parameter, SetValueSizeRules)
{
    struct SCase
    {
        const char* what;
        int type;
        Bytes initial;
        Bytes written;  // empty: null data, size 0
        bool expected;
        Bytes value;
    };
    const SCase cases[] = {
        {"4 bytes into UInt16", ParameterType::UInt16, {0xAA, 0xBB}, {1, 2, 3, 4}, false, {1, 2}},
        {"1 byte into UInt16", ParameterType::UInt16, {0xAA, 0xBB}, {1}, false, {1, 0xBB}},
        {"2 bytes into UInt32", ParameterType::UInt32, {0x11, 0x22, 0x33, 0x44}, {1, 2}, false, {1, 2, 0x33, 0x44}},
        {"exact size", ParameterType::UInt32, {}, {1, 2, 3, 4}, true, {1, 2, 3, 4}},
        {"null into UInt16", ParameterType::UInt16, {0xAA, 0xBB}, {}, false, {0xAA, 0xBB}},
        {"null into Void", ParameterType::Void, {7, 7}, {}, true, {}},
        {"3 bytes into Void", ParameterType::Void, {7}, {1, 2, 3}, true, {1, 2, 3}},
        {"text of any length", ParameterType::String, {}, {'a', 'b', 0}, true, {'a', 'b', 0}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        auto parameter = MakeParameter(testCase.type, 1, testCase.initial);
        // An empty row stands for a null pointer with size 0. That clears a Void value and
        // succeeds, but leaves a UInt16 as it was and fails.
        const bool answer = parameter->SetValue(testCase.written.empty() ? nullptr : testCase.written.data(),
                                               static_cast<uint32_t>(testCase.written.size()));
        EXPECT_EQ(answer, testCase.expected);
        EXPECT_EQ(ValueOf(*parameter), testCase.value);
    }
}

// Reading is judged by whether the buffer could be filled. A shorter buffer takes the leading
// bytes and succeeds; a longer one gets the value followed by zeros and fails, so 01 02 read into
// four bytes gives 01 02 00 00 and false.
TEST(Parameter, GetValueSizeRules)
{
    struct SCase
    {
        const char* what;
        int type;
        Bytes value;
        uint32_t size;
        bool expected;
        Bytes buffer;
    };
    const SCase cases[] = {
        {"UInt32 into 2 bytes", ParameterType::UInt32, {1, 2, 3, 4}, 2, true, {1, 2}},
        {"UInt16 into 4 bytes", ParameterType::UInt16, {1, 2}, 4, false, {1, 2, 0, 0}},
        {"empty buffer parameter", ParameterType::Void, {}, 4, false, {0, 0, 0, 0}},
        {"3 Void bytes into 8", ParameterType::Void, {1, 2, 3}, 8, false, {1, 2, 3, 0, 0, 0, 0, 0}},
        {"exact size", ParameterType::UInt16, {1, 2}, 2, true, {1, 2}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        const auto parameter = MakeParameter(testCase.type, 1, testCase.value);
        // The buffer starts with a non-zero filler, so the zeros expected behind a short value
        // must have been written by GetValue.
        Bytes buffer(testCase.size, 0xEE);
        EXPECT_EQ(parameter->GetValue(buffer.data(), testCase.size), testCase.expected);
        EXPECT_EQ(buffer, testCase.buffer);
    }
    const auto parameter = MakeParameter(ParameterType::UInt16, 1, {1, 2});
    uint8_t untouched[2] = {0xEE, 0xEE};
    // With size 0 or a null buffer the call is refused and nothing is written.
    EXPECT_FALSE(parameter->GetValue(untouched, 0));
    EXPECT_FALSE(parameter->GetValue(nullptr, 2));
    EXPECT_EQ(untouched[0], 0xEE);
}

// Values of one element and of several, written and read whole, short and long; the sizes that
// the fixed-size types have are copied another way than the others.
TEST(Parameter, ValuesOfEverySizeAreCopiedByteForByte)
{
    const struct
    {
        int type;
        uint32_t count;
    } cases[] = {
        {ParameterType::UInt8, 1},  {ParameterType::Int16, 1}, {ParameterType::UInt8, 3},
        {ParameterType::Float, 1},  {ParameterType::UInt16, 3}, {ParameterType::UInt64, 1},
        {ParameterType::UInt32, 3}, {ParameterType::Void, 5},
    };
    for (const auto& testCase : cases)
    {
        const uint32_t size = CParameterBase::GetTypeSize(testCase.type) * testCase.count;
        // Variable-length types report a type size of 0, whatever the element count, so the Void
        // row uses 9 bytes instead.
        const uint32_t length = size != 0 ? size : 9;
        SCOPED_TRACE(length);
        Bytes bytes(length);
        for (uint32_t i = 0; i < length; ++i)
        {
            // Neighbouring bytes all differ, so a copy that is shifted or swaps bytes cannot pass
            // unnoticed.
            bytes[i] = static_cast<uint8_t>(0xA1 + i);
        }
        const auto parameter = MakeParameter(testCase.type, testCase.count, bytes);
        EXPECT_EQ(ValueOf(*parameter), bytes);

        Bytes exact(length, 0xEE);
        EXPECT_TRUE(parameter->GetValue(exact.data(), length));
        EXPECT_EQ(exact, bytes);
        Bytes longer(length + 3, 0xEE);
        // Three bytes more than the value has: the answer is false, the value is complete and the
        // tail is zeroed.
        EXPECT_FALSE(parameter->GetValue(longer.data(), length + 3));
        EXPECT_EQ(Bytes(longer.begin(), longer.begin() + length), bytes);
        EXPECT_EQ(Bytes(longer.begin() + length, longer.end()), Bytes(3, 0));
        // For a one-byte value the shorter read would have size 0, which GetValue refuses by rule.
        if (length > 1)
        {
            Bytes shorter(length - 1, 0xEE);
            EXPECT_TRUE(parameter->GetValue(shorter.data(), length - 1));
            EXPECT_EQ(shorter, Bytes(bytes.begin(), bytes.end() - 1));
        }
    }
}

// A command made fresh for its next run gets each value as its definition makes it, whatever
// the value held: zeros of the defined size, or nothing for the variable-length types.
TEST(Parameter, AllocValueGivesTheDefinedZeroValue)
{
    const struct
    {
        int type;
        uint32_t count;
        Bytes held;
        Bytes fresh;
    } cases[] = {
        {ParameterType::UInt32, 1, {1, 2, 3, 4}, {0, 0, 0, 0}},
        {ParameterType::UInt16, 3, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}},
        {ParameterType::UInt64, 1, {1, 2, 3, 4, 5, 6, 7, 8}, Bytes(8, 0)},
        {ParameterType::Void, 1, Bytes(300, 0x5A), {}},
        {ParameterType::String, 1, {'a', 'b', 0}, {}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.held.size());
        const auto parameter = MakeParameter(testCase.type, testCase.count, testCase.held);
        // Confirms that the old bytes are really there, because a value that was never set would
        // make the check after AllocValue meaningless.
        ASSERT_EQ(ValueOf(*parameter), testCase.held);
        // The size comes from type and count, not from the bytes held: three UInt16 elements give
        // six zeros, while 300 Void bytes give an empty value.
        parameter->AllocValue();
        EXPECT_EQ(ValueOf(*parameter), testCase.fresh);
    }
}

// A reader fills a variable-length value in place by exchanging it with its own bytes; a
// fixed-size value has no other size to take, so nothing is exchanged.
TEST(Parameter, SwapValueExchangesOnlyVariableLengthValues)
{
    const struct
    {
        int type;
        uint32_t count;
        Bytes held;
        bool swapped;
    } cases[] = {
        {ParameterType::Void, 1, {1, 2, 3}, true},
        {ParameterType::String, 1, {'a', 0}, true},
        {ParameterType::Void, 1, {}, true},
        {ParameterType::UInt32, 1, {1, 2, 3, 4}, false},
        {ParameterType::UInt16, 2, {1, 2, 3, 4}, false},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.type);
        const auto parameter = MakeParameter(testCase.type, testCase.count, testCase.held);
        // Five bytes match none of the held lengths, so an exchange for a fixed-size type would
        // show at once.
        const Bytes given{9, 8, 7, 6, 5};
        Bytes bytes = given;
        EXPECT_EQ(parameter->SwapValue(bytes), testCase.swapped);
        EXPECT_EQ(ValueOf(*parameter), testCase.swapped ? given : testCase.held);
        // The caller's vector must receive the old value on success, and on refusal must still
        // hold its own bytes.
        EXPECT_EQ(bytes, testCase.swapped ? testCase.held : given);
    }
}

TEST(Parameter, ValueAndTypeTexts)
{
    struct SCase
    {
        int type;
        uint32_t count;
        Bytes value;
        const char* valueText;
        const char* typeText;
    };
    // Numbers are shown as hexadecimal at full width with the lowest byte stored first, so 00 80
    // reads 0x8000, and signed or Float values show their raw bits. Bool takes four bytes and any
    // non-zero content is True. Several elements are listed one by one, and the type text gets the
    // count in brackets, but Void shows the bytes it holds and no count. String and the undefined
    // type 99 give no text at all.
    const SCase cases[] = {
        {ParameterType::Int16, 1, {0x00, 0x80}, "0x8000", "Int16"},
        {ParameterType::Int16, 1, {0xFE, 0xFF}, "0xFFFE", "Int16"},
        {ParameterType::Bool, 1, {2, 0, 0, 0}, "True", "Bool"},
        {ParameterType::Bool, 1, {0, 0, 0, 0}, "False", "Bool"},
        {ParameterType::Int64, 1, {1, 0, 0, 0, 0, 0, 0, 0}, "0x0000000000000001", "Int64"},
        {ParameterType::UInt64, 1, {0, 0, 0, 0, 0, 0, 0, 0x80}, "0x8000000000000000", "UInt64"},
        {ParameterType::Int8, 1, {0xFF}, "0xFF", "Int8"},
        {ParameterType::Float, 1, {0x00, 0x00, 0x80, 0x3F}, "0x3F800000", "Float"},
        {ParameterType::UInt32, 1, {4, 0, 0, 0}, "0x00000004", "UInt32"},
        {ParameterType::UInt8, 8, {1, 2, 3, 4, 5, 6, 7, 8}, "0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08", "UInt8[8]"},
        {ParameterType::Void, 8, {0x92, 0x01, 0x02, 0x00}, "0x92 0x01 0x02 0x00", "Void"},
        {ParameterType::Void, 1, {}, "", "Void"},
        {ParameterType::String, 1, {'a', 'b'}, "", ""},
        {ParameterType::Unknown, 3, {}, "", "Unknown"},
        {99, 2, {}, "", ""},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.valueText);
        const auto parameter = MakeParameter(testCase.type, testCase.count, testCase.value);
        EXPECT_EQ(parameter->GetValueText(), testCase.valueText);
        EXPECT_EQ(parameter->GetTypeText(), testCase.typeText);
    }
}

TEST(ParameterInfo, RedefiningAnIndexKeepsItsPlace)
{
    CParameterInfo info;
    info.AddParameter(0, "a", ParameterType::UInt8, 1, 1);
    info.AddParameter(1, "b", ParameterType::UInt32, 1, 1);
    info.AddParameter(2, "c", ParameterType::UInt8, 1, 1);
    const uint8_t value[4] = {1, 2, 3, 4};
    // Gives the old definition a value, so the zeros found after the redefinition show that
    // nothing was carried over.
    info.FindParameter(1)->SetValue(value, 4);

    info.AddParameterEx(1, "x", ParameterType::UInt16, 1, 0, 0);
    ASSERT_EQ(info.GetParameterCount(), 3u);
    // GetParameter takes the position in the list, FindParameter the index. The redefined entry is
    // still in the middle and the count is still three.
    const CParameter* redefined = info.GetParameter(1);
    EXPECT_EQ(redefined->GetName(), "x");
    EXPECT_EQ(redefined->GetType(), ParameterType::UInt16);
    // The new UInt16 has two zero bytes; the four bytes of the former UInt32 are gone.
    EXPECT_EQ(ValueOf(*redefined), (Bytes{0, 0}));
    EXPECT_EQ(redefined->GetVisible(), 0);

    // A return parameter defined plainly is invisible and never editable.
    info.AddReturnParameter(0, "r", ParameterType::UInt32);
    EXPECT_EQ(info.FindReturnParameter(0)->GetVisible(), 0);
    EXPECT_EQ(info.FindReturnParameter(0)->GetEditable(), 0);
}

// Parameters are found by their index wherever the list holds them: defined out of order, with
// gaps, or not at all.
TEST(ParameterInfo, LookupByIndexIgnoresThePosition)
{
    CParameterInfo info;
    info.AddParameter(2, "two", ParameterType::UInt8, 1, 1);
    info.AddParameter(0, "zero", ParameterType::UInt8, 1, 1);
    info.AddParameter(5, "five", ParameterType::UInt8, 1, 1);
    // Return parameters are a list of their own: index 1 exists here, yet looking up input 1 must
    // find nothing.
    info.AddReturnParameter(1, "one", ParameterType::UInt8);
    const struct
    {
        int index;
        const char* name;  // null: none
    } cases[] = {
        {0, "zero"}, {1, nullptr}, {2, "two"}, {3, nullptr}, {5, "five"}, {-1, nullptr}, {6, nullptr},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.index);
        const CParameter* parameter = info.FindParameter(testCase.index);
        if (testCase.name == nullptr)
        {
            EXPECT_EQ(parameter, nullptr);
        }
        else
        {
            ASSERT_NE(parameter, nullptr);
            EXPECT_EQ(parameter->GetName(), testCase.name);
        }
    }
    EXPECT_EQ(info.FindReturnParameter(0), nullptr);
    ASSERT_NE(info.FindReturnParameter(1), nullptr);
    EXPECT_EQ(info.FindReturnParameter(1)->GetName(), "one");
}

TEST(ParameterInfo, AssignmentCopiesDeeply)
{
    CParameterInfo source;
    source.AddParameter(0, "a", ParameterType::UInt16, 1, 1);
    source.AddReturnParameterEx(0, "data", ParameterType::Void, 1, 1);
    const uint8_t bytes[3] = {1, 2, 3};
    source.FindReturnParameter(0)->SetValue(bytes, 3);

    CParameterInfo target;
    // An entry that the source lacks, so the later count of 1 proves that assignment drops the old
    // content.
    target.AddParameter(5, "old", ParameterType::UInt8, 1, 1);
    target = source;
    // Shortens the source value after the copy. The target must still hold all three bytes, which
    // fails if the two share storage.
    source.FindReturnParameter(0)->SetValue(bytes, 1);
    ASSERT_EQ(target.GetParameterCount(), 1u);
    EXPECT_EQ(target.GetParameter(0)->GetName(), "a");
    EXPECT_EQ(ValueOf(*target.FindReturnParameter(0)), (Bytes{1, 2, 3}));
    const CParameterInfo& same = target;
    // Self-assignment through the alias has to leave the list intact.
    target = same;
    EXPECT_EQ(target.GetReturnParameterCount(), 1u);
}

// A parameter defined from a catalogue row keeps the row's name; one defined with a name of its
// own keeps a copy. A copy, a redefinition and a reset take the name of what they came from in
// either direction.
TEST(ParameterInfo, NamesOfRowsAndOwnNamesSurviveCopiesAndRedefinitions)
{
    // The row is static because parameters defined from it refer to its name text instead of
    // copying it, so the text must outlive them.
    static constexpr SParameterDefinition kRow = {.index = 0, .name = "objectIndex", .type = ParameterType::UInt16};
    CParameterInfo rows;
    rows.DefineParameter(kRow);
    CParameterInfo own;
    own.AddParameter(0, CStdStr("a name longer than the short ones"), ParameterType::UInt32, 1, 1);

    CParameterInfo copy;
    copy = rows;
    EXPECT_EQ(copy.GetParameter(0)->GetName(), "objectIndex");
    // Comparing the addresses shows that the copy, too, still points at the row's own text.
    EXPECT_EQ(copy.GetParameter(0)->GetName().data(), kRow.name);
    copy = own;
    EXPECT_EQ(copy.GetParameter(0)->GetName(), "a name longer than the short ones");
    EXPECT_EQ(ValueOf(*copy.GetParameter(0)), Bytes(4, 0));
    // Goes back from an owned name to a row name; text left over from the previous name would show
    // up here. The value shrinks from four bytes to two as well.
    copy = rows;
    EXPECT_EQ(copy.GetParameter(0)->GetName(), "objectIndex");
    EXPECT_EQ(ValueOf(*copy.GetParameter(0)), Bytes(2, 0));

    copy.AddParameter(0, "redefined", ParameterType::UInt8, 1, 1);
    EXPECT_EQ(copy.GetParameter(0)->GetName(), "redefined");
    copy.DefineParameter(kRow);
    EXPECT_EQ(copy.GetParameter(0)->GetName(), "objectIndex");
    // Reset clears the name also when it refers to a row.
    copy.GetParameter(0)->Reset();
    EXPECT_EQ(copy.GetParameter(0)->GetName(), "");
}

TEST(ParameterInfo, WriteInfoWritesFlagsOnlyWhenCleared)
{
    CParameterInfo info;
    info.AddParameter(0, "objectIndex", ParameterType::UInt16, 1, 1);
    info.AddParameter(1, "hidden", ParameterType::UInt8, 0, 0);
    info.AddReturnParameterEx(0, "data", ParameterType::Void, 1, 1);
    info.AddReturnParameterEx(1, "secret", ParameterType::UInt32, 1, 0);

    CXXMLFile file;
    // With 0 as the last argument hidden parameters are written too; with 1 they are left out.
    ASSERT_TRUE(info.WriteInfo(&file, file.GetRootElement(), 0));
    CStdStr text;
    ASSERT_TRUE(file.WriteText(&text));
    // The flag attributes appear only with the value False, so a visible and editable parameter
    // has neither. Attributes come in alphabetical order, which puts Editable first and Visible
    // last.
    EXPECT_EQ(text, "<ParameterInfo>\n"
                    " <Parameter Id=\"0\" Name=\"objectIndex\" Type=\"UInt16\" Value=\"0x0000\"/>\n"
                    " <Parameter Editable=\"False\" Id=\"1\" Name=\"hidden\" Type=\"UInt8\" Value=\"0x00\" "
                    "Visible=\"False\"/>\n"
                    " <ReturnParameter Id=\"0\" Name=\"data\" Type=\"Void\" Value=\"\"/>\n"
                    " <ReturnParameter Id=\"1\" Name=\"secret\" Type=\"UInt32\" Value=\"0x00000000\" "
                    "Visible=\"False\"/>\n"
                    "</ParameterInfo>");

    CXXMLFile visibleOnly;
    ASSERT_TRUE(info.WriteInfo(&visibleOnly, visibleOnly.GetRootElement(), 1));
    ASSERT_TRUE(visibleOnly.WriteText(&text));
    EXPECT_EQ(text, "<ParameterInfo>\n"
                    " <Parameter Id=\"0\" Name=\"objectIndex\" Type=\"UInt16\" Value=\"0x0000\"/>\n"
                    " <ReturnParameter Id=\"0\" Name=\"data\" Type=\"Void\" Value=\"\"/>\n"
                    "</ParameterInfo>");

    // A missing file or a missing parent element is answered with false.
    EXPECT_FALSE(info.WriteInfo(nullptr, visibleOnly.GetRootElement(), 0));
    EXPECT_FALSE(info.WriteInfo(&visibleOnly, nullptr, 0));
}

TEST(ParameterInfo, NothingVisibleLeavesNoElement)
{
    CParameterInfo info;
    info.AddParameter(0, "cobIdFilter", ParameterType::UInt32, 0, 1);
    info.AddReturnParameterEx(0, "r", ParameterType::UInt8, 1, 0);
    CXXMLFile file;
    // Having nothing to write still counts as success, but no empty ParameterInfo element may stay
    // under the root.
    EXPECT_TRUE(info.WriteInfo(&file, file.GetRootElement(), 1));
    EXPECT_TRUE(file.GetRootElement()->GetChildren().empty());
}

namespace
{
// objectIndex = 0x1000 as input 0, stored in the archive's field order.
const Bytes kStoredObjectIndex = {
    11,   'o', 'b', 'j', 'e', 'c', 't', 'I', 'n', 'd', 'e', 'x',  // name
    0,    0,   0,   0,                                          // index
    1,    0,   0,   0,                                          // editable
    1,    0,   0,   0,                                          // visible
    6,    0,   0,   0,                                          // type UInt16
    1,    0,   0,   0,                                          // element count
    2,    0,   0,   0,                                          // value length
    0x00, 0x10,                                                 // value
};
}

// The stored form is a one-byte name length, here 11, the name itself, six 32-bit numbers with the
// lowest byte first, and then the value. Stored data relies on this order, so adding or moving a
// field makes existing archives unreadable.
TEST(ParameterArchive, StoresTheFieldsInArchiveOrder)
{
    CParameter parameter;
    parameter.Init(0, "objectIndex", ParameterType::UInt16, 1, 1, 1);
    const uint16_t index = 0x1000;
    parameter.SetValue(&index, sizeof(index));
    CArchive archive;
    parameter.Serialize(archive);
    EXPECT_EQ(archive.GetData(), kStoredObjectIndex);
}

TEST(ParameterArchive, LoadingReplacesEverything)
{
    CReturnParameter parameter;
    // Each field starts out different from the stored one, so any field that loading skipped would
    // keep a visible old value. The bytes match those a CParameter stores, which shows that both
    // kinds share one layout.
    parameter.Init(7, "old", ParameterType::Void, 1, 0, 0);
    const uint8_t junk[5] = {9, 9, 9, 9, 9};
    parameter.SetValue(junk, 5);

    CArchive archive(kStoredObjectIndex);
    parameter.Serialize(archive);
    EXPECT_EQ(parameter.GetName(), "objectIndex");
    EXPECT_EQ(parameter.GetIndex(), 0);
    EXPECT_EQ(parameter.GetEditable(), 1);
    EXPECT_EQ(parameter.GetVisible(), 1);
    EXPECT_EQ(parameter.GetType(), ParameterType::UInt16);
    EXPECT_EQ(parameter.GetValueText(), "0x1000");
    // Nothing may be left over, or the next object in the same archive would start reading at the
    // wrong place.
    EXPECT_EQ(archive.GetRemaining(), 0u);

    // A Void parameter round trip with a 300-byte value (long enough for a 32-bit count).
    CParameter buffer;
    // The name is 300 characters long as well, more than a one-byte length can express. The
    // element count of 8 does not limit the Void value.
    buffer.Init(3, CStdStr(300, 'n'), ParameterType::Void, 8, 1, 0);
    const Bytes bytes(300, 0x5A);
    buffer.SetValue(bytes.data(), 300);
    CArchive storing;
    buffer.Serialize(storing);
    CParameter loaded;
    CArchive loading(storing.GetData());
    loaded.Serialize(loading);
    EXPECT_EQ(loaded.GetName(), buffer.GetName());
    EXPECT_EQ(loaded.GetElementCount(), 8u);
    EXPECT_EQ(loaded.GetEditable(), 0);
    EXPECT_EQ(ValueOf(loaded), bytes);
}

// A loaded value of another length than its type has comes back to the type's size.
TEST(ParameterArchive, AllocValueBringsALoadedValueBackToItsTypesSize)
{
    Bytes stored = kStoredObjectIndex;
    // The length field begins six bytes before the end: four for itself and two for the value.
    // Raising it from 2 to 3 and appending a byte makes a UInt16 with three bytes, which loading
    // accepts as stored.
    stored[stored.size() - 6] = 3;
    stored.push_back(0x77);
    CArchive archive(stored);
    CParameter loaded;
    loaded.Serialize(archive);
    ASSERT_EQ(ValueOf(loaded), (Bytes{0x00, 0x10, 0x77}));
    loaded.AllocValue();
    EXPECT_EQ(ValueOf(loaded), (Bytes{0, 0}));
}

TEST(ParameterArchive, TruncatedOrHugeValueLengthThrows)
{
    // The full sequence has 38 bytes: 12 for the name, 24 for the numbers and 2 for the value.
    // Every shorter prefix from 0 to 37 must throw, wherever the cut falls.
    for (size_t length = 0; length < kStoredObjectIndex.size(); ++length)
    {
        SCOPED_TRACE(length);
        CArchive archive(Bytes(kStoredObjectIndex.begin(), kStoredObjectIndex.begin() + static_cast<long>(length)));
        CParameter parameter;
        EXPECT_THROW(parameter.Serialize(archive), CArchiveException);
    }
    Bytes huge = kStoredObjectIndex;
    const size_t lengthOffset = huge.size() - 6;
    // The four bytes give a length of 0xFFFFFFF0 with only two value bytes behind it. The load has
    // to end as a read past the end of the archive, not as a failed allocation.
    huge[lengthOffset] = 0xF0;
    huge[lengthOffset + 1] = 0xFF;
    huge[lengthOffset + 2] = 0xFF;
    huge[lengthOffset + 3] = 0xFF;
    CArchive archive(huge);
    CParameter parameter;
    // Caught by hand because EXPECT_THROW checks the type only, and the cause matters here.
    try
    {
        parameter.Serialize(archive);
        FAIL() << "no exception";
    }
    catch (const CArchiveException& exception)
    {
        EXPECT_EQ(exception.GetCause(), CArchiveException::endOfFile);
    }
    // After the failure the parameter must not claim a length for which it never received bytes.
    EXPECT_EQ(parameter.GetValueLength(), 0u);
}
