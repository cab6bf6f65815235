// The archive forms of the parameter model: one layout byte for byte, round trips of every kind of
// object, and malformed archives.
#include "parameters/description/ParameterCommError.h"
#include "parameters/description/UserMessage.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterDataTypes.h"
#include "parameters/model/ParameterMathFunction.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterSpinnerMode.h"

#include "tests/parameters/model/ParameterTestTypes.h"

#include <gtest/gtest.h>

using ParameterTest::Bytes;
using ParameterTest::Load;
using ParameterTest::Simple;
using ParameterTest::Stored;
using ParameterTest::Typed;

namespace
{
void Append(std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> more)
{
    bytes.insert(bytes.end(), more);
}

// Appends the value with its lowest byte first, the order the archive uses: 300 becomes 2C 01 00
// 00.
void AppendInt(std::vector<uint8_t>& bytes, uint32_t value)
{
    Append(bytes, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                   static_cast<uint8_t>(value >> 24)});
}

// A value with a data type of every composite kind inside: an enumeration whose entries hold
// values, in a structure with a spinner mode, and a reference with a member.
std::unique_ptr<CParameterValue> RichValue()
{
    CParameterEnumDataType enumeration;
    enumeration.SetUniqueID("Mode");
    enumeration.GetBaseType().SetTypeName("USINT");
    CParameterValue entryValue;
    // The last two texts are the multiplier and the offset; 1 and 0 leave the 2 unscaled.
    entryValue.SetValueEntry("2", "", nullptr, nullptr, "1", "0");
    CLabels labels;
    labels.SetLanguage("de");
    labels.SetLabel("de", "Zwei", 0);
    labels.SetDescription("en", "two", 0);
    enumeration.AddEnumEntry("Two", entryValue, labels);
    CParameterStructDataType structure;
    structure.SetUniqueID("S");
    structure.AddVariable("mode", &enumeration, "Mode", labels, "");
    const CParameterSimpleDataType word = Simple("INTEGER24");
    structure.AddVariable("word", &word, "", CLabels(), "hex");
    CParameterSpinnerMode spinner;
    spinner.SetMode("factor", 0.5, 3, 2);
    // The variable added last is "word", the member the reference takes below, so the spinner mode
    // is archived along with the reference.
    structure.GetVariables().back()->SetSpinnerMode(&spinner);

    CParameterReference reference;
    reference.SetIds("", "word");  // archived, but not in use: the value stays a literal
    reference.SetMember(structure.FindVariable("word"));
    auto value = std::make_unique<CParameterValue>();
    value->SetValueEntry("0x123456 0x02", "", &reference, nullptr, "0.25", "-1.5");
    value->SetDataType(&structure);
    value->SetEnumEntryIDRef("Two");
    // This id and the support object set below carry different names, CS1 and CS2, so a load that
    // mixed up the two fields would be noticed.
    value->SetConditionalSupportIDRef("CS1");
    // A support of its own with one case of one condition holding a value.
    CParameterConditionalSupport support;
    support.SetUniqueID("CS2");
    auto condition = std::make_unique<CParameterCondition>();
    condition->GetReference().SetIds("Other", "");
    condition->AddValue("greater", entryValue);
    support.Cases().push_back(std::make_unique<CParameterConditionalSupportCase>());
    // The condition is moved into the case and the local pointer is null afterwards, so it has to
    // be filled completely before this step.
    support.Cases().back()->Conditions().push_back(std::move(condition));
    support.SetCommunicationErrorIDRef("E7");
    CParameterCommError error;
    error.SetUniqueID("E7");
    error.SetErrorCode(0x06090030);
    error.GetLabels().SetLabel("en", "Value out of range", 0);
    support.SetCommunicationError(&error);
    value->SetConditionalSupport(&support);
    // A message of a label and a parameter's label.
    CUserMessage message;
    auto label = std::make_unique<CUserMessageLabel>();
    label->GetLabels().SetLabel("en", "Limited by ", 0);
    message.Elements().push_back(std::move(label));
    auto parameterLabel = std::make_unique<CUserMessageParamLabel>();
    CParameterReference limit;
    // Names a parameter that nothing in this file resolves, so its label stays without a text.
    limit.SetIds("MaxSpeed", "");
    parameterLabel->SetReference(&limit);
    message.Elements().push_back(std::move(parameterLabel));
    value->SetUserMessage(&message);
    // The types, reference, support, error and message passed by address above are locals that end
    // here. The returned value therefore depends on the setters having kept copies.
    return value;
}

// Whether the object stores exactly what a fresh one stores.
template <class TObject>
bool IsFresh(TObject& object)
{
    // Comparing archives covers every stored field at once, but a difference in something that is
    // not archived would go unnoticed.
    TObject fresh;
    return Stored(object) == Stored(fresh);
}
}

TEST(ParameterModelArchive, ValueLayoutByteForByte)
{
    CParameterValue value;
    const uint8_t three[3] = {0xA1, 0xB2, 0xC3};
    // Without a data type nothing supplies a size, so the three bytes are allocated before they
    // are filled.
    value.AllocateData(3);
    value.SetRawData(three, 3);
    // 300 characters exceed what a single length byte can express, so this text needs the longer
    // length form (300 is 0x012C, hence 2C 01), while "base64" gets by with the single byte 6.
    value.SetValueText(CStdStr(300, 'x'), "base64");
    value.SetFormat(ParameterFormat::kBase64);

    std::vector<uint8_t> expected;
    // An optional object begins with a 32-bit word: 0 means there is none and nothing more
    // follows, 1 means its content comes next.
    AppendInt(expected, 0);                          // no data type
    AppendInt(expected, 3);                          // dataSize
    Append(expected, {0xA1, 0xB2, 0xC3});            // the bytes
    AppendInt(expected, 1);                          // a reference object (empty)
    Append(expected, {0x00, 0x00});                  // uniqueIDRef, varDeclarationIDRef
    AppendInt(expected, 0);                          // no member
    AppendInt(expected, 1);                          // a math function of operation 0
    AppendInt(expected, 0);
    AppendInt(expected, 0);
    AppendInt(expected, 0);
    // As an IEEE 754 double, 1.0 is 0x3FF0000000000000, written here from the lowest byte up.
    Append(expected, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F});  // multiplier 1.0
    Append(expected, {0, 0, 0, 0, 0, 0, 0, 0});        // offset 0.0
    AppendInt(expected, 0);                            // decimals
    AppendInt(expected, 0);                            // no user message
    Append(expected, {0xFF, 0x2C, 0x01});              // a text of 300: 0xFF and a 16-bit length
    expected.insert(expected.end(), 300, 'x');
    Append(expected, {6, 'b', 'a', 's', 'e', '6', '4'});
    Append(expected, {0});                             // enumEntryIDRef
    AppendInt(expected, 7);                            // format
    AppendInt(expected, 0);                            // no conditional support
    Append(expected, {0});                             // conditionalSupportIDRef
    EXPECT_EQ(Stored(value), expected);

    CParameterValue loaded;
    // Reads the bytes written by hand instead of the writer's output, so the reader is tested on
    // its own even if the comparison above has failed.
    Load(loaded, expected);
    EXPECT_EQ(loaded.IsEqual(value), 1);
    EXPECT_EQ(loaded.GetValueText(), value.GetValueText());
    EXPECT_EQ(loaded.GetFormat(), ParameterFormat::kBase64);
}

TEST(ParameterModelArchive, EveryKindOfObjectLoadsAsItWasStored)
{
    const std::unique_ptr<CParameterValue> value = RichValue();
    // Guards the comparisons that follow: two values without any bytes could agree without showing
    // that data is archived.
    ASSERT_NE(value->GetDataSize(), 0u);
    CParameterValue loaded;
    Load(loaded, Stored(*value));
    EXPECT_EQ(loaded.IsEqual(*value), 1);
    EXPECT_EQ(loaded.GetMultiplier(), 0.25);
    EXPECT_EQ(loaded.GetOffset(), -1.5);
    EXPECT_EQ(loaded.GetDecimals(), 2u);
    EXPECT_EQ(loaded.GetEnumEntryIDRef(), "Two");
    EXPECT_EQ(loaded.GetConditionalSupportIDRef(), "CS1");
    ASSERT_NE(loaded.GetConditionalSupport(), nullptr);
    EXPECT_EQ(loaded.GetConditionalSupport()->GetUniqueID(), "CS2");
    ASSERT_EQ(loaded.GetConditionalSupport()->Cases().size(), 1u);
    EXPECT_EQ(loaded.GetConditionalSupport()->Cases()[0]->Conditions().size(), 1u);
    const CParameterCommError* error = loaded.GetConditionalSupport()->GetCommunicationError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetUniqueID(), "E7");
    EXPECT_EQ(error->GetErrorCode(), 0x06090030);
    ASSERT_NE(loaded.GetUserMessage(), nullptr);
    ASSERT_EQ(loaded.GetUserMessage()->Elements().size(), 2u);
    // The message has two elements, but the reference to MaxSpeed has no target, so the plain
    // label alone contributes text.
    EXPECT_EQ(loaded.GetUserMessageText(), "Limited by ");
    // The message's reference is among those the value depends on.
    std::vector<CParameterReference*> references;
    loaded.CollectReferences(&references);
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[1]->GetUniqueIDRef(), "MaxSpeed");
    CParameterValue copy;
    copy.CopyFrom(loaded);
    EXPECT_NE(copy.GetConditionalSupport(), loaded.GetConditionalSupport()) << "a copy has a support of its own";
    EXPECT_NE(copy.GetUserMessage(), loaded.GetUserMessage()) << "a copy has a message of its own";
    EXPECT_NE(copy.GetConditionalSupport()->GetCommunicationError(), error);
    // The pointers differ above and the archives agree here, which together show a deep copy with
    // the same content.
    EXPECT_EQ(Stored(copy), Stored(loaded));
    EXPECT_EQ(loaded.GetReference()->IsEqual(value->GetReference()), 1);
    ASSERT_NE(loaded.GetReference()->GetMember(), nullptr);
    ASSERT_NE(loaded.GetReference()->GetMember()->GetSpinnerMode(), nullptr);
    EXPECT_EQ(loaded.GetReference()->GetMember()->GetSpinnerMode()->GetFactor(), 0.5);
    CStdStr before;
    CStdStr after;
    for (int format = 0; format <= 7; ++format)
    {
        // The results of GetText are compared as well as the texts, so both values must accept or
        // refuse the same formats.
        EXPECT_EQ(value->GetText(&before, format), loaded.GetText(&after, format));
        EXPECT_EQ(before, after);
    }
    EXPECT_EQ(Stored(loaded), Stored(*value));

    CParameterDataTypes types;
    // The list owns its structures and the value keeps its own type, hence the clone. The cast
    // relies on RichValue having set a structure type.
    types.GetStructs().emplace_back(static_cast<CParameterStructDataType*>(value->GetDataType()->Clone()));
    auto array = std::make_unique<CParameterArrayDataType>();
    // The bounds 1 and 4 both count, which gives four elements and the factor 4 in the size check
    // below.
    array->SetArray("A", 1, 4, value->GetDataType(), "S");
    types.GetArrays().push_back(std::move(array));
    CParameterDataTypes loadedTypes;
    Load(loadedTypes, Stored(types));
    EXPECT_EQ(Stored(loadedTypes), Stored(types));
    ASSERT_NE(loadedTypes.FindDataType("A"), nullptr);
    EXPECT_EQ(loadedTypes.FindDataType("A")->GetSize(SizeUnit::kBits), 4 * value->GetDataType()->GetSize(SizeUnit::kBits));

    CParameterMathFunction function;
    // The function is stored and loaded but not evaluated, so a single argument is enough for a
    // division.
    function.SetOperation("division");
    function.GetArguments().emplace_back(CParameterValue::Clone(*value));
    CParameterMathFunction loadedFunction;
    Load(loadedFunction, Stored(function));
    EXPECT_EQ(Stored(loadedFunction), Stored(function));
}

TEST(ParameterModelArchive, FreshSpinnerModeKeepsItsDefaults)
{
    CParameterSpinnerMode spinner;
    CParameterSpinnerMode loaded;
    // Starts from settings other than the defaults, so the defaults found after loading must have
    // come from the archive.
    loaded.SetMode("deltaDecimalWhenPressed", 3, 4, 5);
    Load(loaded, Stored(spinner));
    EXPECT_EQ(loaded.GetMode(), 0);
    // This is 0.01 held as a float and widened to double; a comparison with the double 0.01 would
    // fail.
    EXPECT_EQ(loaded.GetFactor(), 0.009999999776482582);
    EXPECT_EQ(loaded.GetDelta(), 1);
    EXPECT_EQ(loaded.GetMinDelta(), 1);
    // The mode name compares with case. A refused call must change nothing, so the factor passed
    // here may not show up in the next check.
    EXPECT_FALSE(loaded.SetMode("Factor", 1, 1, 1));
    EXPECT_EQ(loaded.GetFactor(), 0.009999999776482582);
}

TEST(ParameterModelArchive, EveryCutOfAnArchiveIsRefusedAndLeavesTheObjectEmpty)
{
    const std::vector<uint8_t> bytes = Stored(*RichValue());
    // Runs from an empty archive up to one byte short of the whole; the full length is left out
    // because it is valid and would load.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        CParameterValue value;
        Typed(value, Simple("UINT"), "5");  // loading replaces whatever was there
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(Load(value, part), CArchiveException) << cut;
        // Neither the earlier 5 nor any field read before the cut may remain.
        EXPECT_TRUE(IsFresh(value)) << cut;
    }
    CParameterDataTypes types;
    // The value from RichValue ends with this statement, so the list has to be given a clone of
    // its type.
    types.GetStructs().emplace_back(static_cast<CParameterStructDataType*>(RichValue()->GetDataType()->Clone()));
    const std::vector<uint8_t> typeBytes = Stored(types);
    for (size_t cut = 0; cut < typeBytes.size(); ++cut)
    {
        CParameterDataTypes loaded;
        const std::vector<uint8_t> part(typeBytes.begin(), typeBytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(Load(loaded, part), CArchiveException) << cut;
        EXPECT_TRUE(loaded.GetStructs().empty() && loaded.GetArrays().empty() && loaded.GetEnums().empty());
    }
}

TEST(ParameterModelArchive, MalformedArchivesAreRefused)
{
    struct SCase
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<SCase> cases;
    {
        std::vector<uint8_t> hugeCount = {0};  // labels: empty language, then 2^31 labels
        AppendInt(hugeCount, 0x80000000u);
        cases.push_back({"a count of 2^31", hugeCount});
    }
    {
        std::vector<uint8_t> unknownType;
        AppendInt(unknownType, 1);
        AppendInt(unknownType, 99);
        cases.push_back({"an unknown type code", unknownType});
    }
    {
        // Read as a text, 0xFF and then 0xFFFF lead on to a 32-bit length of 0x7FFFFFFF, with two
        // characters behind it.
        std::vector<uint8_t> longText = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
        cases.push_back({"a text longer than the bytes left", longText});
    }
    {
        std::vector<uint8_t> hugeValue;
        AppendInt(hugeValue, 0);
        // The first word says there is no data type, so this one is the data size, and no byte
        // follows it.
        AppendInt(hugeValue, 0xFFFFFFF0u);
        cases.push_back({"a value larger than the bytes left", hugeValue});
    }
    {
        std::vector<uint8_t> mismatch;
        AppendInt(mismatch, 1);
        AppendInt(mismatch, 12);  // an array whose own form says it is a structure
        AppendInt(mismatch, 14);
        Append(mismatch, {0});
        AppendInt(mismatch, 0);
        AppendInt(mismatch, 0);
        AppendInt(mismatch, 0);
        Append(mismatch, {0});
        cases.push_back({"a type code repeated differently", mismatch});
    }
    {
        // Arrays of arrays nested deeper than any description needs.
        std::vector<uint8_t> deep;
        // Each pass writes one array level: present, code 12, the code again, an empty id and two
        // integers. The next pass starts where the element type of this one is expected.
        for (int i = 0; i < 40; ++i)
        {
            AppendInt(deep, 1);
            AppendInt(deep, 12);
            AppendInt(deep, 12);
            Append(deep, {0});
            AppendInt(deep, 0);
            AppendInt(deep, 0);
        }
        cases.push_back({"types nested too deeply", deep});
    }
    // Each case goes through both readers although its bytes are laid out for one of them. The
    // huge label count, read as a value, is the word 0 for no type followed by the single byte
    // 0x80, which is too short for a data size.
    for (const SCase& c : cases)
    {
        CParameterValue value;
        EXPECT_THROW(Load(value, c.bytes), CArchiveException) << c.what;
        EXPECT_TRUE(IsFresh(value)) << c.what;
        CLabels labels;
        // Gives the labels some content, so finding them empty afterwards shows that the failed
        // load has cleared them.
        labels.SetLabel("en", "kept?", 0);
        EXPECT_THROW(Load(labels, c.bytes), CArchiveException) << c.what;
        EXPECT_TRUE(labels.GetLabels().empty()) << c.what;
    }
}
