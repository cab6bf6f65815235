/*
 * Checks the stored form of CErrorInfo, whose Serialize() stores or loads depending on the
 * archive's direction. Two parts follow one another, the error (code and text) and the producer
 * (layer, name and command), each led by a 32-bit flag that says whether it is there. Loading
 * replaces what the object held, so several tests load into one that is already filled, to see the
 * old parts disappear.
 */
#include "core/archive/Archive.h"
#include "core/error/ErrorInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Writes the one-byte length form, which is right for texts below 255 characters.
void Append(Bytes& bytes, const char* text)
{
    const CStdStr value = text;
    bytes.push_back(static_cast<uint8_t>(value.size()));
    bytes.insert(bytes.end(), value.begin(), value.end());
}

// "Handle not valid" raised by GatewayRS232ToWin32 (layer 1) during GetObject.
Bytes StoredHandleNotValid()
{
    Bytes bytes = {1, 0, 0, 0, 0x03, 0x00, 0x00, 0x10};
    Append(bytes, "Handle not valid");
    bytes.insert(bytes.end(), {1, 0, 0, 0, 1, 0, 0, 0});
    Append(bytes, "GatewayRS232ToWin32");
    Append(bytes, "GetObject");
    return bytes;
}

CErrorInfo HandleNotValid()
{
    CErrorProducer producer;
    producer.Init(1, "GatewayRS232ToWin32");
    producer.SetCommandName("GetObject");
    CErrorInfo errorInfo;
    // Gives the code alone; the text expected in the stored bytes, "Handle not valid", has to come
    // from the code.
    errorInfo.SetErrorWithProducer(0x10000003, &producer);
    return errorInfo;
}
}

TEST(ErrorInfoArchive, EmptyErrorInfoIsTwoZeroFlags)
{
    CErrorInfo empty;
    CArchive archive;
    empty.Serialize(archive);
    EXPECT_EQ(archive.GetData(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));

    CErrorInfo loaded = HandleNotValid();
    CArchive loading(archive.GetData());
    loaded.Serialize(loading);
    EXPECT_EQ(loaded.GetError(), nullptr);
    EXPECT_EQ(loaded.GetProducer(), nullptr);
    EXPECT_EQ(loading.GetRemaining(), 0u);
}

TEST(ErrorInfoArchive, ErrorAndProducerRoundTrip)
{
    CArchive archive;
    HandleNotValid().Serialize(archive);
    EXPECT_EQ(archive.GetData(), StoredHandleNotValid());

    // Any non-zero flag counts as present.
    Bytes bytes = StoredHandleNotValid();
    // Byte 0 is the low byte of the error's flag, so the flag becomes 2.
    bytes[0] = 2;
    CErrorInfo loaded;
    CArchive loading(bytes);
    loaded.Serialize(loading);
    ASSERT_NE(loaded.GetError(), nullptr);
    EXPECT_EQ(loaded.GetErrorCode(), 0x10000003u);
    EXPECT_EQ(loaded.GetError()->GetErrorText(), "Handle not valid");
    ASSERT_NE(loaded.GetProducer(), nullptr);
    EXPECT_EQ(loaded.GetProducer()->GetLayer(), 1);
    EXPECT_EQ(loaded.GetProducer()->GetProducerName(), "GatewayRS232ToWin32");
    EXPECT_EQ(loaded.GetProducer()->GetCommandName(), "GetObject");
}

TEST(ErrorInfoArchive, ErrorWithoutProducer)
{
    CErrorInfo errorInfo;
    errorInfo.SetError(0x10000010);
    CArchive archive;
    errorInfo.Serialize(archive);
    Bytes expected = {1, 0, 0, 0, 0x10, 0x00, 0x00, 0x10};
    Append(expected, "Function not supported");
    expected.insert(expected.end(), {0, 0, 0, 0});
    EXPECT_EQ(archive.GetData(), expected);

    CErrorInfo loaded = HandleNotValid();
    CArchive loading(archive.GetData());
    loaded.Serialize(loading);
    EXPECT_EQ(loaded.GetErrorCode(), 0x10000010u);
    EXPECT_EQ(loaded.GetProducer(), nullptr);
}

TEST(ErrorInfoArchive, TruncatedOrOverlongInputRaisesTheArchiveException)
{
    const Bytes whole = StoredHandleNotValid();
    // Cuts the stored bytes at each length short of the whole, so the producer is incomplete in
    // each round and must be gone, though the object started with one.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE(length);
        CErrorInfo loaded = HandleNotValid();
        CArchive archive(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
        EXPECT_THROW(loaded.Serialize(archive), CArchiveException);
        EXPECT_EQ(loaded.GetProducer(), nullptr) << "a part is kept only when it was read whole";
    }
    // An error text that claims almost 4 GB.
    CErrorInfo loaded;
    // 0xFF, 0xFFFF and 0xFFFFFFF0 make up the text's length, and a single character follows.
    CArchive archive(Bytes{1, 0, 0, 0, 3, 0, 0, 0x10, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'H'});
    EXPECT_THROW(loaded.Serialize(archive), CArchiveException);
    EXPECT_EQ(loaded.GetError(), nullptr);
}
