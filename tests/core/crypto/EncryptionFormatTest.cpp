/*
 * Tests two AES-128-CBC formats, one with a zero initial vector and one that puts a random block
 * in front of the data, against the openssl command line tool and against each other's rules for
 * size and padding. Plaintext comes from a fixed byte pattern, goes through Encrypt, and is
 * checked by openssl and by Decrypt, which gives it back with its zero padding. The tests that
 * need openssl ask for it first and skip without it; the others work on the formats alone.
 */
#include "core/crypto/EncryptionFormat.h"
#include "support/ToolRun.h"
#include "tests/core/crypto/HexBytes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Sixteen bytes, shared by the formats and by openssl so that their results can be compared. The
// formats get a pointer to it, which stays valid for the whole run of the tests.
const std::vector<uint8_t> kKey = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
const std::string kZeroIv = "00000000000000000000000000000000";

std::vector<uint8_t> TestData(size_t size)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
    {
        // The cast keeps the low eight bits: index 14 gives 0xA0 + 98 = 258, stored as 0x02.
        data[i] = static_cast<uint8_t>(0xA0 + 7 * i);
    }
    return data;
}

// A plaintext size and the size of its ciphertext.
struct SSizeCase
{
    uint32_t size;
    // For the CBC format this includes the leading block.
    uint32_t enciphered;
};

std::vector<uint8_t> ZeroPadded(std::vector<uint8_t> data)
{
    // Rounds up to whole blocks: 20 becomes 35 / 16 * 16 = 32, while 16 stays 16 and gets no extra
    // block.
    data.resize((data.size() + 15) / 16 * 16, 0);
    return data;
}

// Runs the openssl command line tool with fixed arguments over a temporary input file and
// answers its output file, or nothing when the tool is missing or fails.
class COpenSslTool
{
public:
    COpenSslTool()
    {
        // A writable array, because mkdtemp puts the chosen name over the X characters. If it
        // fails, m_directory stays empty and Available answers false.
        char pattern[] = "/tmp/crypto-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
        {
            m_directory = pattern;
        }
    }

    ~COpenSslTool()
    {
        if (!m_directory.empty())
        {
            // With an error code the removal does not throw on a file system error, which would
            // end the program from inside a destructor.
            std::error_code error;
            std::filesystem::remove_all(m_directory, error);
        }
    }

    // Has to come before Cbc, which builds its file paths from m_directory without checking it.
    bool Available()
    {
        return !m_directory.empty() && Run({"version"}) == 0;
    }

    // AES-128-CBC without padding, enciphering or deciphering.
    std::optional<std::vector<uint8_t>> Cbc(bool decipher, const std::string& ivHex, const std::vector<uint8_t>& input)
    {
        const std::string inPath = m_directory + "/in.bin";
        const std::string outPath = m_directory + "/out.bin";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before openssl opens the file.
        std::ofstream(inPath, std::ios::binary).write(reinterpret_cast<const char*>(input.data()),
                                                      static_cast<std::streamsize>(input.size()));
        // Without -nopad openssl would add its own padding and the sizes would no longer match.
        // The input must therefore already be a whole number of 16-byte blocks.
        std::vector<std::string> arguments = {"enc", "-aes-128-cbc", "-nopad", "-K", ToHex(kKey), "-iv", ivHex,
                                              "-in", inPath, "-out", outPath};
        // The enc command enciphers unless told otherwise.
        if (decipher)
        {
            arguments.push_back("-d");
        }
        if (Run(arguments) != 0)
        {
            return std::nullopt;
        }
        std::ifstream output(outPath, std::ios::binary);
        // Stream buffer iterators deliver each byte as it is; formatted reading would skip those
        // that look like white space.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
    }

private:
    // The exit status of openssl, -1 when it could not be started or did not end in time.
    static int Run(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words = {"openssl"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // The result comes back through the -out file, not through printed output.
        return RunTool(words, "/dev/null", "/dev/null", std::chrono::seconds(30));
    }

    // Owned by this object, whose destructor deletes it with the files inside.
    std::string m_directory;
};

class EncryptionFormatTest : public ::testing::Test
{
protected:
    CAes128EncryptionFormat m_zeroIvFormat{kKey.data()};
    CAes128CbcEncryptionFormat m_cbcFormat{kKey.data()};
};
} // namespace

TEST_F(EncryptionFormatTest, HeaderSizesAndTheBaseFormat)
{
    EXPECT_EQ(m_zeroIvFormat.HeaderSize(), 0u);
    EXPECT_EQ(m_cbcFormat.HeaderSize(), 16u);

    // Key and data are valid here, so the refusals come from the base class itself, which has no
    // cipher of its own.
    const CEncryptionFormat base(kKey.data());
    const std::vector<uint8_t> data = TestData(16);
    std::vector<uint8_t> output;
    EXPECT_EQ(base.HeaderSize(), 0u);
    EXPECT_FALSE(base.Encrypt(data.data(), 16, output));
    EXPECT_FALSE(base.Decrypt(data.data(), 16, output));
}

TEST_F(EncryptionFormatTest, ZeroIvFormatIsCbcOverTheZeroPaddedData)
{
    COpenSslTool openssl;
    if (!openssl.Available())
    {
        GTEST_SKIP() << "the openssl tool is not installed";
    }
    // The second number is the first rounded up to 16: 33 needs three blocks, 1000 needs 63, that
    // is 1008.
    for (const SSizeCase c : {SSizeCase{1, 16}, SSizeCase{16, 16}, SSizeCase{20, 32}, SSizeCase{33, 48},
                              SSizeCase{1000, 1008}})
    {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> data = TestData(c.size);
        std::vector<uint8_t> ciphertext;
        ASSERT_TRUE(m_zeroIvFormat.Encrypt(data.data(), c.size, ciphertext));
        ASSERT_EQ(ciphertext.size(), c.enciphered);
        // Cbc answers an optional; an empty one equals no vector, so a failing openssl run fails
        // the check too.
        EXPECT_EQ(openssl.Cbc(false, kZeroIv, ZeroPadded(data)), ciphertext);
        EXPECT_EQ(openssl.Cbc(true, kZeroIv, ciphertext), ZeroPadded(data));

        // With a fixed initial vector the same data must give the same ciphertext again.
        std::vector<uint8_t> again;
        ASSERT_TRUE(m_zeroIvFormat.Encrypt(data.data(), c.size, again));
        EXPECT_EQ(again, ciphertext);

        std::vector<uint8_t> plaintext;
        ASSERT_TRUE(m_zeroIvFormat.Decrypt(ciphertext.data(), static_cast<uint32_t>(ciphertext.size()), plaintext));
        // The original length is not kept: 20 bytes come back as 32, the last twelve zero.
        EXPECT_EQ(plaintext, ZeroPadded(data));
    }
}

TEST_F(EncryptionFormatTest, CbcFormatCarriesARandomFirstBlock)
{
    COpenSslTool openssl;
    if (!openssl.Available())
    {
        GTEST_SKIP() << "the openssl tool is not installed";
    }
    // One block more than the padded data: 20 bytes pad to 32 and take 48, 1000 pad to 1008 and
    // take 1024.
    for (const SSizeCase c : {SSizeCase{1, 32}, SSizeCase{16, 32}, SSizeCase{20, 48}, SSizeCase{1000, 1024}})
    {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> data = TestData(c.size);
        std::vector<uint8_t> first;
        std::vector<uint8_t> second;
        ASSERT_TRUE(m_cbcFormat.Encrypt(data.data(), c.size, first));
        ASSERT_TRUE(m_cbcFormat.Encrypt(data.data(), c.size, second));
        ASSERT_EQ(first.size(), c.enciphered);
        ASSERT_EQ(second.size(), c.enciphered);
        // Each call draws a new leading block, and the chaining carries the difference into the
        // blocks after it.
        EXPECT_NE(first, second);

        for (const std::vector<uint8_t>* ciphertext : {&first, &second})
        {
            // The first block is the chain of the rest.
            const std::vector<uint8_t> head(ciphertext->begin(), ciphertext->begin() + 16);
            const std::vector<uint8_t> rest(ciphertext->begin() + 16, ciphertext->end());
            EXPECT_EQ(openssl.Cbc(true, ToHex(head), rest), ZeroPadded(data));

            std::vector<uint8_t> plaintext;
            ASSERT_TRUE(m_cbcFormat.Decrypt(ciphertext->data(), static_cast<uint32_t>(ciphertext->size()), plaintext));
            EXPECT_EQ(plaintext, ZeroPadded(data));
        }
    }

    // Data enciphered elsewhere with the same layout deciphers too.
    const std::vector<uint8_t> data = TestData(40);
    const std::string ivHex = "f0e1d2c3b4a5968778695a4b3c2d1e0f";
    // A filler block, then the data padded from 40 to 48 bytes, enciphered as one message of 64
    // bytes. Decrypt never learns ivHex: in CBC the initial vector affects only the first
    // deciphered block, which is dropped, and each later block needs just the ciphertext block
    // before it.
    std::vector<uint8_t> layout(16, 0x77);
    const std::vector<uint8_t> padded = ZeroPadded(data);
    layout.insert(layout.end(), padded.begin(), padded.end());
    const auto ciphertext = openssl.Cbc(false, ivHex, layout);
    // The optional is dereferenced below, so an empty one has to stop the test here.
    ASSERT_TRUE(ciphertext.has_value());
    std::vector<uint8_t> plaintext;
    ASSERT_TRUE(m_cbcFormat.Decrypt(ciphertext->data(), static_cast<uint32_t>(ciphertext->size()), plaintext));
    EXPECT_EQ(plaintext, padded);
}

TEST_F(EncryptionFormatTest, TheLeadingBlockChainsOnlyTheFirstDataBlock)
{
    const std::vector<uint8_t> data = TestData(48);
    std::vector<uint8_t> ciphertext;
    ASSERT_TRUE(m_cbcFormat.Encrypt(data.data(), 48, ciphertext));
    // CBC deciphering XORs the previous ciphertext block into each block, so the flipped bits
    // reappear at the same place in the first data block: byte 3 goes from 0xB5 to 0xE9. The later
    // blocks chain on unchanged ciphertext and stay as they were.
    ciphertext[3] ^= 0x5C;
    std::vector<uint8_t> plaintext;
    ASSERT_TRUE(m_cbcFormat.Decrypt(ciphertext.data(), static_cast<uint32_t>(ciphertext.size()), plaintext));
    ASSERT_EQ(plaintext.size(), 48u);
    std::vector<uint8_t> expected = data;
    expected[3] ^= 0x5C;
    EXPECT_EQ(plaintext, expected);
}

TEST_F(EncryptionFormatTest, RefusesMissingKeysDataAndShortCiphertexts)
{
    const std::vector<uint8_t> data = TestData(64);
    // A marker in the output shows whether a refused call cleared or resized it.
    const std::vector<uint8_t> untouched = {0xEE};
    const CAes128EncryptionFormat zeroIvWithoutKey(nullptr);
    const CAes128CbcEncryptionFormat cbcWithoutKey(nullptr);
    struct Case
    {
        const char* name;
        // A reference, so that one table can hold both formats and the calls still reach the
        // derived classes.
        const CEncryptionFormat& format;
        bool decipher;
        const uint8_t* data;
        uint32_t size;
    };
    // The 64 bytes of data cover each size used. For the CBC format 16 bytes are refused when
    // deciphering, as they hold the leading block and nothing to decipher, whereas 32 would do.
    const Case cases[] = {
        {"zero iv, no key, encipher", zeroIvWithoutKey, false, data.data(), 16},
        {"zero iv, no key, decipher", zeroIvWithoutKey, true, data.data(), 16},
        {"cbc, no key, encipher", cbcWithoutKey, false, data.data(), 16},
        {"cbc, no key, decipher", cbcWithoutKey, true, data.data(), 32},
        {"zero iv, no data", m_zeroIvFormat, false, nullptr, 16},
        {"zero iv, size 0", m_zeroIvFormat, true, data.data(), 0},
        {"cbc, no data", m_cbcFormat, false, nullptr, 16},
        {"cbc, size 0", m_cbcFormat, false, data.data(), 0},
        {"cbc, no ciphertext", m_cbcFormat, true, nullptr, 32},
        {"cbc, one block", m_cbcFormat, true, data.data(), 16},
        {"cbc, short block", m_cbcFormat, true, data.data(), 5},
        {"cbc, size 0", m_cbcFormat, true, data.data(), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> output = untouched;
        EXPECT_FALSE(c.decipher ? c.format.Decrypt(c.data, c.size, output) : c.format.Encrypt(c.data, c.size, output));
        EXPECT_EQ(output, untouched);
    }
}

// A ciphertext that is not a whole number of blocks is filled with zero bytes like plain data:
// the whole blocks decipher as before and the output is one block longer than the input.
TEST_F(EncryptionFormatTest, PartialCiphertextBlocksAreZeroFilled)
{
    const std::vector<uint8_t> data = TestData(32);
    std::vector<uint8_t> zeroIvCiphertext;
    std::vector<uint8_t> cbcCiphertext;
    ASSERT_TRUE(m_zeroIvFormat.Encrypt(data.data(), 32, zeroIvCiphertext));
    ASSERT_TRUE(m_cbcFormat.Encrypt(data.data(), 32, cbcCiphertext));

    std::vector<uint8_t> plaintext;
    // One whole block and four bytes, filled up to 32. The second block deciphers to bytes
    // unrelated to the data, so only the first 16 are compared.
    ASSERT_TRUE(m_zeroIvFormat.Decrypt(zeroIvCiphertext.data(), 20, plaintext));
    ASSERT_EQ(plaintext.size(), 32u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 16, plaintext.begin()));

    // The leading block and one byte: the byte is filled to a block, and 16 bytes come out. The
    // vector still holds 32 from the call above, so the size also shows that Decrypt replaces the
    // old content.
    ASSERT_TRUE(m_cbcFormat.Decrypt(cbcCiphertext.data(), 17, plaintext));
    EXPECT_EQ(plaintext.size(), 16u);
    // After the leading block 24 bytes remain, filled up to 32.
    ASSERT_TRUE(m_cbcFormat.Decrypt(cbcCiphertext.data(), 40, plaintext));
    ASSERT_EQ(plaintext.size(), 32u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 16, plaintext.begin()));
}
