// Code files written by the independent writer (tests/data/code/code_files.py): loading gives the
// content it states, and what we save it reads back as we do; ciphertexts agree with openssl.
#include "core/platform/MemFile.h"
#include "firmware/code/VbnFile.h"
#include "tests/support/ToolRun.h"
#include "tests/firmware/code/CodeFileTools.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace codefiletest;

namespace
{
const char* const kFixtures[] = {"type1",        "type2",      "type3-descending", "type5",        "type6-words",
                                 "type6-aes0",   "type6-aes1", "container",        "container-aes"};

class CodeFileFixtures : public ::testing::Test
{
protected:
    // Runs once before the first test, so the script writes the fixtures a single time for the
    // whole suite. Without Python the script isn't started: s_written stays false and s_failure
    // empty, and SetUp turns that into a skip.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<CTemporaryFolder>();
        std::string output;
        s_written = HaveScript() && RunScript({"write", s_folder->GetFolder()}, output);
        if (!s_written)
        {
            // After a failed run output holds the script's error text, kept here so that SetUp can
            // show it in each test.
            s_failure = output;
        }
    }
    // PathOf dereferences s_folder, so no path may be asked for once this has run.
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override
    {
        if (!HaveScript())
        {
            GTEST_SKIP() << "python3 with python3-cryptography is not installed";
        }
        // Missing Python skips a test, but a script that ran and failed must fail it. A fatal
        // failure in SetUp also keeps the test body from running on absent files.
        ASSERT_TRUE(s_written) << s_failure;
    }

    static std::string PathOf(const std::string& name) { return s_folder->PathOf(name); }
    // The .key file serves as a flag: its content isn't read here, and deciphering uses kKey, so
    // the script has to encipher with that same key.
    static bool HasKey(const std::string& name) { return std::filesystem::exists(PathOf(name + ".key")); }
    // Loads the fixture, deciphering with the key when it comes with one.
    static bool LoadFixture(CVbnFile& file, const std::string& name)
    {
        // Key and format are set before the load, for plain fixtures as well; just the decrypt
        // flag tells the two kinds apart.
        file.m_key = kKey.data();
        file.SelectEncryptionFormat();
        return LoadBytes(file, ReadBytes(PathOf(name + ".vbn")), HasKey(name));
    }

    static std::unique_ptr<CTemporaryFolder> s_folder;
    static bool s_written;
    static std::string s_failure;
};

std::unique_ptr<CTemporaryFolder> CodeFileFixtures::s_folder;
bool CodeFileFixtures::s_written = false;
std::string CodeFileFixtures::s_failure;
} // namespace

TEST_F(CodeFileFixtures, LoadGivesWhatTheWriterPutIn)
{
    for (const char* name : kFixtures)
    {
        SCOPED_TRACE(name);
        CVbnFile file;
        ASSERT_TRUE(LoadFixture(file, name));
        // The whole text is compared, so the script's .expected must match Dump down to spaces and
        // line ends.
        EXPECT_EQ(Dump(file), ReadText(PathOf(std::string(name) + ".expected")));
    }
}

// What we write, the independent reader reads as we do, and our own load of it gives the same
// sections again.
TEST_F(CodeFileFixtures, SaveThenLoadGivesTheSameSections)
{
    for (const char* name : kFixtures)
    {
        // Both ways of saving are tried whatever the fixture was, so an enciphered one is also
        // saved plain and a plain one enciphered.
        for (const bool encrypt : {false, true})
        {
            SCOPED_TRACE(std::string(name) + (encrypt ? " enciphered" : " plain"));
            CVbnFile file;
            ASSERT_TRUE(LoadFixture(file, name));
            // A container enciphers only its NIOS records (its own test covers that).
            if (encrypt && file.m_fileType == CVbnFile::kContainerFileType)
            {
                continue;
            }
            // SaveBytes returns no bytes on failure; the flag tells a refused save from an empty
            // result.
            bool saved = false;
            const std::vector<uint8_t> bytes = SaveBytes(file, encrypt, &saved);
            ASSERT_TRUE(saved);
            const std::string path = PathOf("saved.vbn");
            WriteBytes(path, bytes);

            const bool decrypt = encrypt;
            CVbnFile again;
            again.m_key = kKey.data();
            again.SelectEncryptionFormat();
            ASSERT_TRUE(LoadBytes(again, bytes, decrypt));
            // Fatal on purpose: the loop below indexes both lists by the first one's count and
            // would run past the end of a shorter reloaded list.
            ASSERT_EQ(again.m_sections.size(), file.m_sections.size());
            for (size_t i = 0; i < file.m_sections.size(); ++i)
            {
                const CFlashSection& want = *file.m_sections[i];
                const CFlashSection& got = *again.m_sections[i];
                EXPECT_EQ(got.m_name, want.m_name);
                EXPECT_EQ(got.m_address, want.m_address);
                EXPECT_EQ(got.m_size, want.m_size);
                EXPECT_EQ(got.GetData(), want.GetData());
            }

            std::vector<std::string> arguments = {"dump", path};
            if (decrypt)
            {
                arguments.push_back(Hex(kKey.data(), kKey.size()));
            }
            std::string dumped;
            ASSERT_TRUE(RunScript(arguments, dumped)) << dumped;
            // The script's reading is held against the reloaded file, not the fixture. Just the
            // section fields compared above tie the result back to what was first loaded.
            EXPECT_EQ(dumped, Dump(again));
        }
    }
}

// Record data enciphered with kind 0 is AES-128-CBC under a zero IV over the zero-filled data;
// kind 1 data deciphers with the independent cipher from its own first block.
TEST_F(CodeFileFixtures, CiphertextsAgreeWithOpensslAndTheIndependentCipher)
{
    if (!IsOnPath("openssl"))
    {
        GTEST_SKIP() << "openssl is not installed";
    }
    // 37 isn't a multiple of the 16-byte AES block, so the save has to fill up the last block. The
    // values run from 0x30 to 0xE4 without wrapping to zero, which keeps them distinct from the
    // zero filler.
    std::vector<uint8_t> plain(37);
    for (size_t i = 0; i < plain.size(); ++i)
    {
        plain[i] = static_cast<uint8_t>(0x30 + 5 * i);
    }
    for (const uint32_t kind : {0u, 1u})
    {
        SCOPED_TRACE(kind);
        CVbnFile file;
        file.m_fileType = 6;
        file.m_encryptionKind = kind;
        file.m_key = kKey.data();
        file.SelectEncryptionFormat();
        auto section = std::make_unique<CFlashSection>();
        section->SetContent("P_Main", "", 0x1000, static_cast<uint32_t>(plain.size()), plain.data(),
                            static_cast<uint32_t>(plain.size()));
        file.m_sections.push_back(std::move(section));
        const std::vector<uint8_t> bytes = SaveBytes(file, true);
        const size_t dataOffset = 38 + CVbnFile::kRecordHeaderSize;
        // 37 bytes fill up to three blocks, 48 bytes. Kind 1 stores one more block ahead of them,
        // which makes 64.
        ASSERT_EQ(bytes.size(), dataOffset + (kind == 0 ? 48u : 64u));
        const std::vector<uint8_t> cipher(bytes.begin() + static_cast<std::ptrdiff_t>(dataOffset), bytes.end());
        std::vector<uint8_t> padded = plain;
        padded.resize(48, 0);

        const std::string path = PathOf("cipher.vbn");
        WriteBytes(path, bytes);
        std::string records;
        ASSERT_TRUE(RunScript({"records", path, Hex(kKey.data(), kKey.size())}, records)) << records;
        // The script returns the deciphered record with its filler, so the expected text covers
        // all 48 bytes, the 11 zeros included, and not just the 37 given.
        EXPECT_EQ(records, Hex(padded.data(), padded.size()) + "\n");

        if (kind == 0)
        {
            WriteBytes(PathOf("plain.bin"), padded);
            // The input is already 48 bytes long. Without -nopad openssl would append a whole
            // padding block and give 64 bytes, which could not equal the stored ciphertext.
            ASSERT_EQ(RunTool({"openssl", "enc", "-aes-128-cbc", "-nopad", "-K",
                                           Hex(kKey.data(), kKey.size()), "-iv", std::string(32, '0'), "-in",
                                           PathOf("plain.bin"), "-out", PathOf("openssl.bin")},
                                          "/dev/null"),
                      0);
            EXPECT_EQ(ReadBytes(PathOf("openssl.bin")), cipher);
        }
    }
}
