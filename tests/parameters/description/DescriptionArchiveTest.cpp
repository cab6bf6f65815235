// The archive forms of communication errors and user messages: round trips, the layout of a
// parameter label without reference, and malformed archives (cut, unknown class names, counts
// larger than the bytes left), which raise CArchiveException and leave the object empty.
#include "core/archive/Archive.h"
#include "parameters/description/ParameterCommError.h"
#include "parameters/description/UserMessage.h"
#include "parameters/model/ParameterStructDataType.h"
#include "tests/parameters/model/ParameterTestTypes.h"

#include <gtest/gtest.h>

using ParameterTest::Load;
using ParameterTest::Stored;

namespace
{
// Sets German as the current language and gives a description in English alone, so labels,
// descriptions and language differ from one another and a round trip that mixed them up or dropped
// one would be noticed.
CLabels TwoLanguages(const char* english, const char* german)
{
    CLabels labels;
    labels.SetLanguage("de");
    labels.SetLabel("en", english, 0);
    labels.SetLabel("de", german, 0);
    labels.SetDescription("en", CStdStr(english) + " (description)", 0);
    return labels;
}

void ExpectSameLabels(const CLabels& labels, const CLabels& other)
{
    EXPECT_EQ(labels.GetLabels(), other.GetLabels());
    EXPECT_EQ(labels.GetDescriptions(), other.GetDescriptions());
    EXPECT_EQ(labels.GetLanguage(), other.GetLanguage());
}

std::unique_ptr<CParameterCommError> CommError()
{
    auto error = std::make_unique<CParameterCommError>();
    error->SetUniqueID("CommError_Timeout");
    // A negative code exercises the sign bit: as 32 bits it is 0xA0000001, stored as the bytes 01
    // 00 00 A0.
    error->SetErrorCode(-0x5FFFFFFF);
    error->GetLabels().CopyFrom(TwoLanguages("Time-out", "Zeitueberschreitung"));
    return error;
}

// A label run, a parameter label naming a member (whose copy the reference holds) and a
// variable label without reference.
std::unique_ptr<CUserMessage> ThreeElementMessage()
{
    auto message = std::make_unique<CUserMessage>();
    auto label = std::make_unique<CUserMessageLabel>();
    label->GetLabels().CopyFrom(TwoLanguages("Check the", "Pruefen Sie"));
    message->Elements().push_back(std::move(label));

    CParameterStructDataType type;
    type.SetUniqueID("SpeedType");
    const CParameterSimpleDataType uint = ParameterTest::Simple("UINT");
    type.AddVariable("MaxMember", &uint, "", ParameterTest::English("Max"), "");
    CParameterReference reference;
    reference.SetIds("Speed", "MaxMember");
    // The struct type and the reference are locals that end with this function, whereas the
    // message is stored after it returns. What the label keeps must therefore not depend on either
    // of them.
    reference.SetMember(type.FindVariable("MaxMember"));
    auto paramLabel = std::make_unique<CUserMessageParamLabel>();
    paramLabel->SetReference(&reference);
    message->Elements().push_back(std::move(paramLabel));

    message->Elements().push_back(std::make_unique<CUserMessageVariableLabel>());
    return message;
}

// Writes four bytes with the lowest first, so 1000, which is 0x3E8, becomes E8 03 00 00.
void AppendInt(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// The length takes a single byte, so this helper suits texts of up to 255 characters; a longer one
// would get a truncated length. CUserMessageParamLabel yields 0x16 followed by its 22 characters.
void AppendText(std::vector<uint8_t>& bytes, const CStdStr& text)
{
    bytes.push_back(static_cast<uint8_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}
}

TEST(DescriptionArchive, CommunicationErrorsRoundTrip)
{
    const auto error = CommError();
    const std::vector<uint8_t> bytes = Stored(*error);
    CParameterCommError loaded;
    Load(loaded, bytes);
    EXPECT_EQ(loaded.GetUniqueID(), "CommError_Timeout");
    EXPECT_EQ(loaded.GetErrorCode(), -0x5FFFFFFF);
    ExpectSameLabels(loaded.GetLabels(), error->GetLabels());
    // Storing the loaded object again and comparing the bytes also covers stored content that the
    // getters above do not look at.
    EXPECT_EQ(Stored(loaded), bytes);

    // The layout: identifier, code, then the labels.
    std::vector<uint8_t> head;
    AppendText(head, "CommError_Timeout");
    AppendInt(head, static_cast<uint32_t>(-0x5FFFFFFF));
    // Without this guard a shorter archive would make the range below run past the end of the
    // vector.
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
}

TEST(DescriptionArchive, UserMessagesRoundTripWithTheirElementClassesInOrder)
{
    const auto message = ThreeElementMessage();
    const std::vector<uint8_t> bytes = Stored(*message);
    CUserMessage loaded;
    Load(loaded, bytes);
    ASSERT_EQ(loaded.Elements().size(), 3u);
    const char* const classes[] = {"CUserMessageLabel", "CUserMessageParamLabel", "CUserMessageVariableLabel"};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(loaded.Elements()[i]->GetClassName(), classes[i]);
    }
    ExpectSameLabels(static_cast<CUserMessageLabel&>(*loaded.Elements()[0]).GetLabels(),
                     static_cast<CUserMessageLabel&>(*message->Elements()[0]).GetLabels());
    const CParameterReference* reference = static_cast<CUserMessageParamLabel&>(*loaded.Elements()[1]).GetReference();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->GetUniqueIDRef(), "Speed");
    EXPECT_EQ(reference->GetVarDeclarationIDRef(), "MaxMember");
    // No struct type is supplied when loading, so the member has to come out of the archive
    // itself.
    ASSERT_NE(reference->GetMember(), nullptr);
    EXPECT_EQ(reference->GetMember()->GetUniqueID(), "MaxMember");
    EXPECT_EQ(static_cast<CUserMessageVariableLabel&>(*loaded.Elements()[2]).GetReference(), nullptr);
    EXPECT_EQ(Stored(loaded), bytes);
}

TEST(DescriptionArchive, ALabelWithoutReferenceStoresItsFlagAloneAndAnEmptyMessageEmptiesTheTarget)
{
    CUserMessage message;
    message.Elements().push_back(std::make_unique<CUserMessageParamLabel>());
    std::vector<uint8_t> expected;
    // The layout is the element count, then for each element its class name and content. A label
    // without reference has a flag of 0 as its whole content, which makes 4 + 23 + 4 = 31 bytes
    // here.
    AppendInt(expected, 1);
    AppendText(expected, "CUserMessageParamLabel");
    AppendInt(expected, 0);
    EXPECT_EQ(Stored(message), expected);

    CUserMessage empty;
    const std::vector<uint8_t> emptyBytes = Stored(empty);
    EXPECT_EQ(emptyBytes, (std::vector<uint8_t>{0, 0, 0, 0}));
    auto target = ThreeElementMessage();
    // Loading replaces the elements instead of adding to them: the three present before are gone,
    // and the next load leaves exactly one.
    Load(*target, emptyBytes);
    EXPECT_TRUE(target->Elements().empty());
    Load(*target, expected);
    ASSERT_EQ(target->Elements().size(), 1u);
    EXPECT_EQ(static_cast<CUserMessageParamLabel&>(*target->Elements()[0]).GetReference(), nullptr);
}

TEST(DescriptionArchive, EveryCutOfAnArchiveIsRefusedAndLeavesTheObjectEmpty)
{
    const std::vector<uint8_t> messageBytes = Stored(*ThreeElementMessage());
    // The cuts run from an empty archive to one that lacks its last byte. A cut between two
    // elements must fail as well, because the count at the start still promises three.
    for (size_t cut = 0; cut < messageBytes.size(); ++cut)
    {
        // A filled message is made for each cut, so finding it empty afterwards proves that the
        // failed load cleared it.
        auto message = ThreeElementMessage();
        const std::vector<uint8_t> part(messageBytes.begin(), messageBytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(Load(*message, part), CArchiveException) << cut;
        EXPECT_TRUE(message->Elements().empty()) << cut;
    }
    const std::vector<uint8_t> errorBytes = Stored(*CommError());
    for (size_t cut = 0; cut < errorBytes.size(); ++cut)
    {
        auto error = CommError();
        const std::vector<uint8_t> part(errorBytes.begin(), errorBytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(Load(*error, part), CArchiveException) << cut;
        EXPECT_TRUE(error->GetUniqueID().empty()) << cut;
        EXPECT_EQ(error->GetErrorCode(), 0) << cut;
        EXPECT_TRUE(error->GetLabels().GetLabels().empty() && error->GetLabels().GetDescriptions().empty()) << cut;
    }
}

TEST(DescriptionArchive, UnknownClassNamesAndCountsBeyondTheBytesLeftAreRefused)
{
    // The first of the two elements is valid and the second has an unknown class name, so the
    // element already read must be dropped too.
    std::vector<uint8_t> unknown;
    AppendInt(unknown, 2);
    AppendText(unknown, "CUserMessageVariableLabel");
    AppendInt(unknown, 0);
    AppendText(unknown, "cusermessagelabel");  // known only in its own letter case
    AppendInt(unknown, 0);
    std::vector<uint8_t> tooMany;
    AppendInt(tooMany, 1000);
    AppendText(tooMany, "CUserMessageVariableLabel");
    AppendInt(tooMany, 0);
    std::vector<uint8_t> negative;
    // Read as a signed 32-bit number this count is -1.
    AppendInt(negative, 0xFFFFFFFF);
    for (const auto* bytes : {&unknown, &tooMany, &negative})
    {
        auto message = ThreeElementMessage();
        // The exception is caught by hand, as EXPECT_THROW would not give access to its cause.
        // Either an unknown class or a premature end is accepted for the three archives.
        try
        {
            Load(*message, *bytes);
            ADD_FAILURE() << "loaded";
        }
        catch (const CArchiveException& exception)
        {
            EXPECT_TRUE(exception.GetCause() == CArchiveException::badClass ||
                        exception.GetCause() == CArchiveException::endOfFile);
        }
        EXPECT_TRUE(message->Elements().empty());
    }
    // A label whose presence flag promises a reference that is not there.
    std::vector<uint8_t> promised;
    AppendInt(promised, 1);
    AppendText(promised, "CUserMessageParamLabel");
    // The archive ends right after this flag, so reading the promised reference runs out of bytes.
    AppendInt(promised, 1);
    CUserMessage message;
    EXPECT_THROW(Load(message, promised), CArchiveException);
    EXPECT_TRUE(message.Elements().empty());
}
