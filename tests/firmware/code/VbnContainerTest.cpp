// Container code files: sub-images, their CRCs and NIOS record ciphering, the flat memory image
// they are laid out in, the parse back when writing, and the dump files.
#include "core/crypto/EncryptionFormat.h"
#include "firmware/code/AutoLinkerMemoryParser.h"
#include "firmware/code/FlashFpgaImage.h"
#include "firmware/code/FlashNiosImage.h"
#include "firmware/code/FlashVbnImage.h"
#include "firmware/code/VbnFile.h"
#include "tests/firmware/code/CodeFileTools.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>

using namespace codefiletest;

namespace
{
// The 48-byte block header of a built sub-image.
Bytes BlockHeader(const Bytes& image)
{
    // The first 56 bytes of a built sub-image are its header, with the payload size at offset 0.
    // The 48 bytes cut out here open with the magic at image offset 8 and end with the CRC at
    // image offset 52. A load places this part in front of the payload in the flat image, so the
    // layout checks build their expected bytes from it. The image must hold at least 56 bytes.
    return Bytes(image.begin() + 8, image.begin() + 56);
}

// The reference points into the file's section list, so the file must outlive it. The count is
// checked with EXPECT_EQ because an ASSERT_ macro returns without a value and so compiles only in
// a void function.
const CFlashSection& OnlySection(const CVbnFile& file)
{
    EXPECT_EQ(file.m_sections.size(), 1u);
    return *file.m_sections.front();
}

} // namespace

// A container load gives one section for all its sub-images, not one for each. Its size counts the
// block header and the data: 48 + 0x20 bytes are 0x30 + 0x20 = 0x50. The 16-byte container header
// and the first 8 bytes of the sub-image are not part of it.
TEST(VbnContainer, AnFpgaSubImageIsItsBlockHeaderAndData)
{
    const Bytes data = Pattern(0x20, 1);
    const Bytes image = FpgaImage(0x100, 2, data);
    CVbnFile file;
    ASSERT_TRUE(LoadBytes(file, Container({image})));
    EXPECT_EQ(file.m_fileType, 4u);
    EXPECT_EQ(file.m_sections.m_baseAddress, 0x100u);
    EXPECT_EQ(file.m_sections.m_imageSize, 0x50u);
    const CFlashSection& gap = OnlySection(file);
    EXPECT_EQ(gap.m_name, "GapSection");
    EXPECT_EQ(gap.m_address, 0x100u);
    EXPECT_EQ(gap.m_size, 0x50u);
    EXPECT_EQ(gap.m_gapFlag, 1);
    Bytes expected = BlockHeader(image);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(gap.GetData(), expected);
    ASSERT_EQ(file.GetSubImages().size(), 1u);
    EXPECT_EQ(file.GetSubImages()[0]->GetId(), 2u);
}

// Each case: the sub-images in file order, and where their bytes stand in the flat image.
TEST(VbnContainer, TheFlatImageKeepsEveryPlacementAtItsAddress)
{
    const Bytes low = FpgaImage(0x100, 1, Pattern(0x10, 2));
    const Bytes high = FpgaImage(0x1000, 2, Pattern(0x10, 3));
    const std::vector<SNiosRecord> records = {{0x8000, Pattern(6, 4)}, {0x8010, Pattern(3, 5)}, {0, {}}};
    struct SPlaced
    {
        uint32_t address;
        Bytes bytes;
    };
    // Gives the form a sub-image takes in the flat image at a nonzero address: the 48-byte block
    // header, then the payload from offset 56 on. The 8 bytes before the block header are left
    // out.
    auto withData = [](const Bytes& image) {
        Bytes bytes = BlockHeader(image);
        bytes.insert(bytes.end(), image.begin() + 56, image.end());
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<Bytes> images;
        // The base is the lowest address placed, wherever its sub-image stands in the file. The
        // size runs from there to the end of the highest one: 0x1000 + 0x30 + 0x10 - 0x100 = 0xF40
        // for both orders of low and high. The NIOS records take 8 bytes each before their data,
        // so 14 + 11 + 8 = 33 bytes, and 81 with the block header.
        uint32_t base;
        uint32_t size;
        std::vector<SPlaced> placed;
    };
    const Case cases[] = {
        {"ascending", {low, high}, 0x100, 0xF40, {{0x100, withData(low)}, {0x1000, withData(high)}}},
        {"a later one below", {high, low}, 0x100, 0xF40, {{0x100, withData(low)}, {0x1000, withData(high)}}},
        {"NIOS at address 0 has no block header", {NiosImage(0, 3, records)}, 0, 33, {{0, NiosPayload(records)}}},
        {"NIOS with a block header", {NiosImage(0x40, 3, records)}, 0x40, 81,
         {{0x40, withData(NiosImage(0x40, 3, records))}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVbnFile file;
        ASSERT_TRUE(LoadBytes(file, Container(c.images)));
        EXPECT_EQ(file.m_sections.m_baseAddress, c.base);
        EXPECT_EQ(file.m_sections.m_imageSize, c.size);
        const Bytes& flat = OnlySection(file).GetData();
        ASSERT_EQ(flat.size(), c.size);
        // Bytes between two placements must read as erased flash, so the expected image starts as
        // 0xFF throughout and the placements are copied over it.
        Bytes expected(c.size, 0xFF);
        for (const SPlaced& placed : c.placed)
        {
            // Placed addresses are absolute while the flat image starts at its base: with base
            // 0x100, the sub-image at 0x1000 starts at offset 0xF00.
            std::copy(placed.bytes.begin(), placed.bytes.end(), expected.begin() + (placed.address - c.base));
        }
        EXPECT_EQ(flat, expected);
    }
}

// A record of length 0 ends the list. Loading adds one when the payload holds none, so code that
// walks the records can rely on the last one being empty. A list that already ends with one does
// not grow.
TEST(VbnContainer, NiosRecordsEndWithAnEmptyRecord)
{
    struct Case
    {
        const char* name;
        std::vector<SNiosRecord> records;
        // Records expected after the load: two stay two when the last is empty, two with data
        // become three, and an empty payload still gives one.
        size_t loaded;
    };
    const Case cases[] = {
        {"ended", {{0x10, Pattern(4, 1)}, {0x20, {}}}, 2},
        {"not ended", {{0x10, Pattern(4, 1)}, {0x20, Pattern(2, 2)}}, 3},
        {"empty", {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An FPGA sub-image gives the flat image data when the NIOS records hold none.
        CVbnFile file;
        ASSERT_TRUE(LoadBytes(file, Container({NiosImage(0x40, 1, c.records), FpgaImage(0x400, 2, Pattern(8, 3))})));
        // A cast to a reference throws std::bad_cast when the first sub-image is of another class,
        // so the test fails here and reads no wrong object.
        const auto& nios = dynamic_cast<const CFlashNiosImage&>(*file.GetSubImages()[0]);
        ASSERT_EQ(nios.m_records.size(), c.loaded);
        EXPECT_EQ(nios.m_records.back().m_length, 0u);
        EXPECT_TRUE(nios.m_records.back().m_data.empty());
        // Runs over the records put in, not those loaded, so an added end record is covered only
        // by the two checks above.
        for (size_t i = 0; i < c.records.size(); ++i)
        {
            EXPECT_EQ(nios.m_records[i].m_address, c.records[i].address);
            EXPECT_EQ(nios.m_records[i].m_data, c.records[i].data);
        }
    }
}

// The stored CRC must be the content's: a changed byte, a cut payload or the wrong count fail.
TEST(VbnContainer, AContainerReadsOnlyWhatItsHeadersSay)
{
    const Bytes fpga = FpgaImage(0x100, 1, Pattern(0x20, 1));
    const Bytes nios = NiosImage(0x400, 2, {{0x10, Pattern(6, 2)}, {0, {}}});
    const Bytes vbn = VbnImage("VBN ", 0, 3, SingleImage(0x2000, Pattern(5, 3)));
    // Flips the lowest bit of one byte in a copy; the shared images stay as they are for the other
    // cases. Offsets count from the start of the sub-image: 8 is the magic, 52 the CRC, 60 the
    // target address of the first NIOS record and 66 the third data byte of that record.
    const auto changed = [](Bytes image, size_t offset) {
        image[offset] ^= 0x01;
        return image;
    };
    // The header still states 0x20 payload bytes while only 0x1C are left. The container holds
    // this image last, because bytes of a following sub-image would otherwise fill the missing
    // four.
    Bytes cutFpga = fpga;
    cutFpga.resize(cutFpga.size() - 4);
    Bytes longRecord = SubImage("NIOS", 0x400, 2, NiosPayload({{0x10, Pattern(6, 2)}}), 0);
    // The first payload byte is the low byte of the record's length. Raised from 6 to 7, it makes
    // the record reach one byte past the 14-byte payload.
    longRecord[56] = 7;
    Bytes strayBytes = SubImage("NIOS", 0x400, 2, NiosPayload({{0x10, Pattern(6, 2)}}), 0);
    strayBytes.insert(strayBytes.end(), {1, 2, 3});
    // The payload size grows with the three bytes, from 14 to 17, so they count as part of the
    // payload. They are too few for another 8-byte record head.
    strayBytes[0] += 3;
    struct Case
    {
        const char* name;
        Bytes container;
        bool loads;
    };
    const Case cases[] = {
        {"all three", Container({fpga, nios, vbn}), true},
        {"FPGA data changed", Container({changed(fpga, 70), nios}), false},
        {"FPGA CRC changed", Container({changed(fpga, 52), nios}), false},
        {"NIOS data changed", Container({fpga, changed(nios, 66)}), false},
        {"NIOS record address changed", Container({fpga, changed(nios, 60)}), false},
        {"nested file changed", Container({fpga, changed(vbn, 60)}), false},
        {"FPGA payload cut", Container({nios, cutFpga}), false},
        {"NIOS record beyond its payload", Container({fpga, longRecord}), false},
        {"bytes after the NIOS records", Container({fpga, strayBytes}), false},
        {"count too high", Container({fpga, nios}, 3), false},
        {"count too low", Container({fpga, nios}, 1), false},
        {"unknown magic", Container({fpga, changed(nios, 8)}, 2), false},
        {"no sub-image", Container({}), false},
    };
    // The two wrong counts show both directions: a count of 3 over two sub-images runs out of
    // file, and a count of 1 leaves bytes behind the last one read. Either must fail.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVbnFile file;
        EXPECT_EQ(LoadBytes(file, c.container), c.loads);
    }
}

// The sub-image stands at address 0 because it then has no block header in the flat image. At
// another address the header's own bytes would count as data, and the 0xFF payload alone could not
// make the image look erased. The second load differs only in the payload value, which ties the
// failure to the erased content.
TEST(VbnContainer, AFlatImageWithoutDataFails)
{
    CVbnFile file;
    EXPECT_FALSE(LoadBytes(file, Container({FpgaImage(0, 1, Bytes(0x40, 0xFF))})));
    EXPECT_TRUE(LoadBytes(file, Container({FpgaImage(0, 1, Bytes(0x40, 0x00))})));
}

// Saving takes the sub-images from the bytes of the flat section, so an edit there must reach the
// written file. The test changes one byte, saves, loads the result and compares it with the edited
// image.
TEST(VbnContainer, WritingParsesTheSubImagesBackOutOfTheFlatImage)
{
    const Bytes nested = SingleImage(0x2000, Pattern(5, 3));
    CVbnFile file;
    ASSERT_TRUE(LoadBytes(file, Container({NiosImage(0x40, 1, {{0x10, Pattern(6, 2)}, {0, {}}}),
                                           FpgaImage(0x100, 2, Pattern(0x20, 1)), VbnImage("VBN ", 0, 3, nested)})));
    // A changed byte of the FPGA data in the flat image: written back, its CRC follows it.
    CFlashSection& flat = *file.m_sections.front();
    Bytes data = flat.GetData();
    // The flat image starts at 0x40, the NIOS address, so the FPGA block header is at 0x100 - 0x40
    // = 0xC0 and its first data byte 48 further on, at 0xF0.
    data[0x100 - 0x40 + 48] ^= 0xFF;
    flat.SetData(data.data(), static_cast<uint32_t>(data.size()));

    const Bytes written = SaveBytes(file, false);
    ASSERT_GE(written.size(), 16u);
    // The container header is 16 bytes long. It begins with file type 4 and ends with the number
    // of sub-images, here the three found again in the flat image.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 16), Bytes({4, 0, 1, 0, 16, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}));
    CVbnFile again;
    ASSERT_TRUE(LoadBytes(again, written));
    ASSERT_EQ(again.GetSubImages().size(), 3u);
    for (const auto& image : again.GetSubImages())
    {
        // The size worked out from the loaded content must agree with the one in the written
        // header, for every kind of sub-image.
        EXPECT_EQ(image->GetPayloadSize(), image->GetStoredPayloadSize());
    }
    const auto& fpga = dynamic_cast<const CFlashFpgaImage&>(*again.GetSubImages()[1]);
    EXPECT_EQ(fpga.GetAddress(), 0x100u);
    EXPECT_EQ(fpga.m_data[0], static_cast<uint8_t>(Pattern(1, 1)[0] ^ 0xFF));
    EXPECT_EQ(fpga.GetCrc(), Crc16({fpga.m_data}));
    // The flat image again, with the FPGA block header's new CRC.
    const uint32_t crc = fpga.GetCrc();
    // The CRC is the last field of the 48-byte block header, at 0xC0 + 44. Apart from the byte
    // changed above, these four bytes are all that may differ from the first flat image, so the
    // comparison below covers the placement of all three sub-images too.
    std::memcpy(data.data() + (0x100 - 0x40 + 44), &crc, 4);
    EXPECT_EQ(OnlySection(again).GetData(), data);

    CVbnFile* found = nullptr;
    // The search goes by id but accepts VBN sub-images only: id 3 is the nested file, id 2 belongs
    // to the FPGA sub-image and id 9 to none.
    ASSERT_TRUE(again.FindVbnSubImage(3, found));
    ASSERT_EQ(found->m_sections.size(), 1u);
    EXPECT_EQ(found->m_sections[0]->GetData(), Pattern(5, 3));
    EXPECT_FALSE(again.FindVbnSubImage(2, found));
    EXPECT_FALSE(again.FindVbnSubImage(9, found));

    // A single image loaded next leaves no sub-image of the container behind.
    ASSERT_TRUE(LoadBytes(again, nested));
    EXPECT_TRUE(again.GetSubImages().empty());
    EXPECT_FALSE(again.FindVbnSubImage(3, found));
}

// A loaded container is written back with every sub-image it held, in file order, each found at
// the place its read laid it out: also a NIOS or FPGA sub-image at address 0, which has no block
// header in the flat image. A VBN sub-image's address is its place, the flat image's end.
TEST(VbnContainer, AContainerWrittenBackHoldsEverySubImageItRead)
{
    const std::vector<SNiosRecord> records = {{0x8000, Pattern(6, 4)}, {0x8010, Pattern(3, 5)}, {0, {}}};
    const Bytes nested = SingleImage(0x2000, Pattern(5, 3));
    struct Case
    {
        const char* name;
        std::vector<Bytes> images;
    };
    // Each case fixes a placement the parse back must handle. The VBN address 0x20 is not free to
    // choose: the FPGA sub-image at address 0 takes 0x20 bytes without a block header, so the flat
    // image ends there. In two cases the file order is not the address order, and sorting by
    // address would change the written bytes.
    const Case cases[] = {
        {"NIOS at address 0", {NiosImage(0, 3, records)}},
        {"NIOS at address 0, then FPGA", {NiosImage(0, 3, records), FpgaImage(0x100, 2, Pattern(0x20, 1))}},
        {"FPGA, then NIOS at address 0", {FpgaImage(0x100, 2, Pattern(0x20, 1)), NiosImage(0, 3, records)}},
        {"FPGA at address 0, then VBN", {FpgaImage(0, 1, Pattern(0x20, 1)), VbnImage("VBN ", 0x20, 2, nested)}},
        {"a later one below", {FpgaImage(0x1000, 2, Pattern(0x10, 3)), FpgaImage(0x100, 1, Pattern(0x10, 2))}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes container = Container(c.images);
        CVbnFile file;
        ASSERT_TRUE(LoadBytes(file, container));
        EXPECT_EQ(SaveBytes(file, false), container);
    }
}

// The section has data but nothing in it starts a sub-image, so the save finds none and writes a
// header with count 0. The save itself does not fail, although a load refuses such a container.
TEST(VbnContainer, SectionsWithoutAMagicWriteAnEmptyContainer)
{
    CVbnFile file;
    file.m_fileType = 4;
    auto section = std::make_unique<CFlashSection>();
    section->SetContent("P_Main", "", 0x100, 8, Pattern(8, 1).data(), 8);
    file.m_sections.push_back(std::move(section));
    EXPECT_EQ(SaveBytes(file, false), Container({}));
}

// NIOS records are ciphered in place, so only a cipher that keeps their length can take them:
// kind 0 over whole blocks.
TEST(VbnContainer, NiosRecordsAreCipheredInPlace)
{
    // 32 bytes are two whole AES blocks, which kind 0 enciphers to 32 bytes again.
    const Bytes plain = Pattern(32, 7);
    const Bytes container = Container({NiosImage(0x40, 1, {{0x10, plain}, {0, {}}})});
    CVbnFile file;
    file.m_key = kKey.data();
    file.SelectEncryptionFormat();
    ASSERT_TRUE(LoadBytes(file, container));
    const Bytes enciphered = SaveBytes(file, true);
    ASSERT_FALSE(enciphered.empty());
    Bytes expected;
    ASSERT_TRUE(CAes128EncryptionFormat(kKey.data()).Encrypt(plain.data(), 32, expected));
    // The cipher text starts after the 16-byte container header, the 56-byte sub-image header and
    // the 8 bytes of record length and address, at offset 80. It must equal what the cipher gives
    // for the record's data alone, so each record is enciphered on its own and its head is not.
    EXPECT_EQ(Bytes(enciphered.begin() + 16 + 56 + 8, enciphered.begin() + 16 + 56 + 8 + 32), expected);

    CVbnFile again;
    again.m_key = kKey.data();
    again.SelectEncryptionFormat();
    ASSERT_TRUE(LoadBytes(again, enciphered, true));
    EXPECT_EQ(dynamic_cast<const CFlashNiosImage&>(*again.GetSubImages()[0]).m_records[0].m_data, plain);

    struct Case
    {
        const char* name;
        uint32_t kind;
        size_t length;
    };
    // Both lengths would grow: kind 0 fills 20 bytes to 32, and kind 1 adds a leading block that
    // makes 32 bytes 48. The record length and all that follows would then no longer fit.
    for (const Case c : {Case{"kind 0, part of a block", 0, 20}, Case{"kind 1", 1, 32}})
    {
        SCOPED_TRACE(c.name);
        CVbnFile other;
        other.m_encryptionKind = c.kind;
        other.m_key = kKey.data();
        other.SelectEncryptionFormat();
        const Bytes odd = Container({NiosImage(0x40, 1, {{0x10, Pattern(c.length, 7)}, {0, {}}})});
        EXPECT_FALSE(LoadBytes(other, odd, true));
        // The same bytes load without deciphering, so the container is well formed and both
        // refusals come from the cipher.
        ASSERT_TRUE(LoadBytes(other, odd));
        // Starts as true, so the check passes only when the save reports its failure.
        bool saved = true;
        SaveBytes(other, true, &saved);
        EXPECT_FALSE(saved);
    }
}

// A VBNC sub-image deciphers only when the load asks; its stored size is that of its enciphered
// form, so the plain nested file must keep that length (records of whole blocks, kind 0).
TEST(VbnContainer, VbncSubImagesDecipherWhenAsked)
{
    CVbnFile nested;
    nested.m_fileType = 6;
    nested.m_key = kKey.data();
    nested.SelectEncryptionFormat();
    auto section = std::make_unique<CFlashSection>();
    const Bytes plain = Pattern(32, 9);
    section->SetContent("P_Secret", "", 0x5000, 32, plain.data(), 32);
    nested.m_sections.push_back(std::move(section));
    // The nested file is saved enciphered before it is wrapped, so the container holds its cipher
    // text and the stored size and CRC are those of that form.
    const Bytes nestedBytes = SaveBytes(nested, true);
    const Bytes container = Container({VbnImage("VBNC", 0, 4, nestedBytes)});

    for (const bool decrypt : {false, true})
    {
        SCOPED_TRACE(decrypt);
        CVbnFile file;
        file.m_key = kKey.data();
        file.SelectEncryptionFormat();
        ASSERT_TRUE(LoadBytes(file, container, decrypt));
        CVbnFile* found = nullptr;
        ASSERT_TRUE(file.FindVbnSubImage(4, found));
        const Bytes& data = found->m_sections[0]->GetData();
        EXPECT_EQ(data == plain, decrypt);
        // The nested file ends with the data of its only record, and kind 0 keeps the 32 bytes at
        // 32. Its last 32 bytes are therefore the cipher text, which a load that does not decipher
        // must hand over unchanged.
        EXPECT_EQ(Bytes(nestedBytes.end() - 32, nestedBytes.end()) == data, !decrypt);
    }
}

// Each round wraps the result of the round before in one more container, so at depth 3 the single
// image lies inside three. Every depth up to the limit must load, and the last round, one above
// it, must fail.
TEST(VbnContainer, NestingIsBounded)
{
    Bytes inner = SingleImage(0x2000, Pattern(5, 3));
    for (int depth = 1; depth <= CVbnFile::kMaxNestingDepth + 1; ++depth)
    {
        SCOPED_TRACE(depth);
        inner = Container({VbnImage("VBN ", 0, 1, inner)});
        CVbnFile file;
        EXPECT_EQ(LoadBytes(file, inner), depth <= CVbnFile::kMaxNestingDepth);
    }
}

TEST(VbnContainer, RegionsAreDataSeparatedByMoreThan512ErasedWords)
{
    struct Case
    {
        const char* name;
        Bytes image;
        size_t regions;
    };
    // Builds ten data bytes, a run of erased bytes and ten more data bytes. A word is two bytes,
    // so 1024 erased bytes are exactly 512 words and leave one region, while 1026 are 513 words
    // and split it in two.
    const auto stretches = [](size_t erased) {
        Bytes image = Pattern(10, 1);
        image.insert(image.end(), erased, 0xFF);
        const Bytes tail = Pattern(10, 2);
        image.insert(image.end(), tail.begin(), tail.end());
        return image;
    };
    // One data word before a long erased run gives no region, and the expected count of 0 includes
    // the ten bytes after the run.
    Bytes single = {0x12, 0x34};
    single.insert(single.end(), 1100, 0xFF);
    const Bytes tail = Pattern(10, 3);
    single.insert(single.end(), tail.begin(), tail.end());
    Bytes odd = Pattern(10, 1);
    odd.push_back(0x55);
    const Case cases[] = {
        {"1100 erased bytes", stretches(1100), 2},
        {"1000 erased bytes", stretches(1000), 1},
        {"1026 erased bytes", stretches(1026), 2},
        {"1024 erased bytes", stretches(1024), 1},
        {"a single word, then erased", single, 0},
        {"all erased", Bytes(4000, 0xFF), 0},
        {"an odd last byte", odd, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAutoLinkerMemoryParser parser(c.image.data(), 0x1000, c.image.size());
        ASSERT_TRUE(parser.Parse());
        ASSERT_EQ(parser.GetElements().size(), c.regions);
        if (c.regions != 0)
        {
            EXPECT_EQ(parser.GetElements()[0]->m_name, "F_Data0");
            // The parser is given 0x1000 as the address of the first byte, and region addresses
            // count from there.
            EXPECT_EQ(parser.GetElements()[0]->m_address, 0x1000u);
        }
    }
    Bytes oddEnd = odd;
    CAutoLinkerMemoryParser parser(oddEnd.data(), 0, oddEnd.size());
    ASSERT_TRUE(parser.Parse());
    // The length is in bytes: ten plus the odd last one, which belongs to the region although it
    // fills only half a word.
    EXPECT_EQ(parser.GetElements()[0]->m_length, 11u);
    // A null image with a nonzero size must be refused before anything is read.
    CAutoLinkerMemoryParser missing(nullptr, 0, 10);
    EXPECT_FALSE(missing.Parse());
}

// Every sub-image dumps into a folder given by the caller. FPGA and VBN sub-images must refuse an
// empty folder name, and an image without data must fail too. The file count further down also
// shows that none of the refused dumps left a file in the folder.
TEST(VbnContainer, DumpsGoOnlyIntoTheFolderNamed)
{
    CVbnFile file;
    ASSERT_TRUE(LoadBytes(file, Container({NiosImage(0x40, 1, {{0x10, Pattern(6, 2)}, {0, {}}}),
                                           NiosImage(0x400, 2, {{0x20, Pattern(2, 2)}}),
                                           FpgaImage(0x800, 3, Pattern(0x20, 1)),
                                           VbnImage("VBN ", 0, 4, SingleImage(0x2000, Pattern(5, 3)))})));
    CTemporaryFolder folder;
    for (const auto& image : file.GetSubImages())
    {
        EXPECT_TRUE(image->Dump(folder.GetFolder()));
        // For a NIOS sub-image the left side is false, so Dump is not called with the empty name;
        // only the other kinds are held to the refusal.
        EXPECT_FALSE(image->GetKind() != CFlashImage::EKind::Nios && image->Dump(""));
    }
    // Built from the header of a loaded FPGA sub-image but without its data.
    CFlashFpgaImage empty(file.GetSubImages()[2]->GetHeader());
    EXPECT_FALSE(empty.Dump(folder.GetFolder()));

    // The counters are the process's: the two NIOS dumps follow each other.
    std::vector<std::string> names = folder.List();
    // Each NIOS header and its records (the second gains its empty record), FPGA and VBN.
    ASSERT_EQ(names.size(), 3u + 3 + 1 + 1);
    std::vector<int> niosCounters;
    // regex_match needs the whole name to fit, so the record files, whose names go on with
    // "-Section-", are left out and each NIOS sub-image is counted once, by its header file.
    const std::regex niosHeader("FlashImage-Nios-([0-9]+)-0x([0-9A-F]{8})-0x([0-9A-F]{8})\\.bin");
    for (const std::string& name : names)
    {
        std::smatch match;
        if (std::regex_match(name, match, niosHeader))
        {
            niosCounters.push_back(std::stoi(match[1]));
        }
    }
    ASSERT_EQ(niosCounters.size(), 2u);
    EXPECT_EQ(std::abs(niosCounters[0] - niosCounters[1]), 1);
    // The sub-image at 0x40 was dumped first and so has the lower counter. Its name ends with the
    // payload size: 8 + 6 for the first record and 8 for the empty one are 22 bytes, 0x16.
    const std::string first = "FlashImage-Nios-" + std::to_string(std::min(niosCounters[0], niosCounters[1])) +
                              "-0x00000040-0x00000016";
    EXPECT_EQ(ReadBytes(folder.PathOf(first + ".bin")),
              Bytes(file.GetSubImages()[0]->GetHeader().begin(), file.GetSubImages()[0]->GetHeader().end()));
    // A record file repeats the record as it stands in the payload: length 6, address 0x10, both
    // little-endian in four bytes, then the data.
    Bytes record = {6, 0, 0, 0, 0x10, 0, 0, 0};
    const Bytes data = Pattern(6, 2);
    record.insert(record.end(), data.begin(), data.end());
    EXPECT_EQ(ReadBytes(folder.PathOf(first + "-Section-0x00000010-0x00000006.bin")), record);
    EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                            [](const std::string& name) { return name.rfind("FlashImage-Vbn-", 0) == 0; }));
}
