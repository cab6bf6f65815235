/*
 * Gives the code file tests their common tools: loading and saving through memory, a text dump of
 * a loaded file, runs of the Python script, and builders that lay out code files byte by byte. The
 * builders nest: records become a payload, a payload goes behind a sub-image header, and
 * sub-images go behind a container header. Lengths and checksums are worked out on the way, apart
 * from the production writer. Dump's text is compared with the script's, so a change to its format
 * must be made on both sides.
 */
#include "tests/firmware/code/CodeFileTools.h"

#include "core/crypto/CrcAlgorithm.h"
#include "core/platform/MemFile.h"
#include "firmware/code/FlashFpgaImage.h"
#include "firmware/code/FlashNiosImage.h"
#include "firmware/code/FlashVbnImage.h"
#include "tests/support/ToolRun.h"
#include "tests/support/TemporaryFolder.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace codefiletest
{
// 32 hex digits give the 16 bytes of an AES-128 key. It is filled at start-up, so static
// initialisers in other source files must not rely on it.
const std::vector<uint8_t> kKey = FromHex("2b7e151628aed2a6abf7158809cf4f3c");

namespace
{
const std::string kScript = std::string(TARVEX_TEST_SOURCE_DIR) + "/tests/data/code/code_files.py";

// Declared apart from its definition because GCC takes the attribute in this place just on a
// declaration; it lets the compiler check arguments against the format.
std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Line(const char* format, ...)
{
    // Text beyond 511 characters is cut off, so data of open length goes through Hex and not
    // through here.
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return buffer;
}
} // namespace

std::string Hex(const uint8_t* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0xF];
    }
    return text;
}

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    // Takes whole pairs, so an odd last digit is dropped: "2b7" gives the single byte 0x2B. A pair
    // that doesn't start as a number makes stoul throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Writes one line per header, section, image and record, and calls itself for a nested file with
// two more spaces of indent.
std::string Dump(const CVbnFile& file, const std::string& indent)
{
    std::ostringstream out;
    const CFlashSectionList& sections = file.m_sections;
    out << indent
        << Line("type=%u order=%u unit=%u base=0x%08X size=%u crc=%d enc=%u", file.m_fileType, file.m_order,
                sections.m_addressUnit, sections.m_baseAddress, sections.m_imageSize, sections.m_crcKind,
                file.m_encryptionKind)
        << "\n";
    if (file.m_fileType != CVbnFile::kContainerFileType)
    {
        const CVbnFile::SHeader& h = file.GetStoredHeader();
        out << indent
            << Line("header a=0x%08X b=0x%08X base=0x%08X d=0x%04X count=%u extra=%u reserved=", h.valueA, h.valueB,
                    h.baseAddress, h.wordD, h.recordCount, h.extraWord)
            << Hex(h.reserved.data(), h.reserved.size()) << "\n";
    }
    else
    {
        out << indent << "container " << Hex(file.GetContainerHeader().data(), file.GetContainerHeader().size())
            << "\n";
    }
    for (const auto& section : sections)
    {
        out << indent << "section name=" << section->m_name << " attributes=" << section->m_attributes
            << Line(" number=%u address=0x%08X size=%u gap=%d data=", section->m_number, section->m_address,
                    section->m_size, section->m_gapFlag)
            << Hex(section->GetData().data(), section->GetDataLength()) << "\n";
    }
    for (const auto& image : file.GetSubImages())
    {
        const CFlashImage::Header& header = image->GetHeader();
        // The magic sits at offset 8, after the length and address, as SubImage lays it out. It
        // has no terminating zero, hence the explicit length of 4.
        out << indent << "image magic=" << std::string(reinterpret_cast<const char*>(header.data()) + 8, 4)
            << Line(" id=%u address=0x%08X payload=%u stored=%u crc=0x%08X header=", image->GetId(),
                    image->GetAddress(), image->GetPayloadSize(), image->GetStoredPayloadSize(), image->GetCrc())
            << Hex(header.data(), header.size()) << "\n";
        // The extra lines depend on the image's actual class; an image of another class gets just
        // the line above.
        if (const auto* nios = dynamic_cast<const CFlashNiosImage*>(image.get()))
        {
            for (const CFlashNiosRecord& record : nios->m_records)
            {
                out << indent << Line("record length=%u address=0x%08X data=", record.m_length, record.m_address)
                    << Hex(record.m_data.data(), record.m_data.size()) << "\n";
            }
        }
        if (const auto* fpga = dynamic_cast<const CFlashFpgaImage*>(image.get()))
        {
            out << indent << "data=" << Hex(fpga->m_data.data(), fpga->m_data.size()) << "\n";
        }
        if (const auto* vbn = dynamic_cast<const CFlashVbnImage*>(image.get()); vbn && vbn->GetNestedFile())
        {
            out << Dump(*vbn->GetNestedFile(), indent + "  ");
        }
    }
    return out.str();
}

// Appends the low size bytes of value, lowest first: 0x1000 with size 4 gives 00 10 00 00. Higher
// bytes are dropped, and size must not exceed 8, the width of the value.
void Put(Bytes& bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Runs one checksum on through all the runs. Update is given half of each run's byte count,
// rounded down, so the split matters for odd lengths: two runs of 3 bytes count 1 + 1, one run of
// 6 counts 3.
uint32_t Crc16(const std::vector<Bytes>& runs)
{
    const CCrc16CcittAlgorithm algorithm;
    uint8_t crc[2] = {0, 0};
    for (const Bytes& run : runs)
    {
        if (!run.empty())
        {
            algorithm.Update(run.data(), static_cast<uint32_t>(run.size() / 2), crc, sizeof(crc));
        }
    }
    algorithm.Finish(crc, sizeof(crc));
    // The first byte is the low one: 0x34, 0x12 gives 0x1234.
    return static_cast<uint32_t>(crc[0] | crc[1] << 8);
}

// Puts an 8-byte head, length then address, before each record's data. Records of 4 and 6 bytes
// make 12 + 14 = 26 bytes.
Bytes NiosPayload(const std::vector<SNiosRecord>& records)
{
    Bytes payload;
    for (const SNiosRecord& record : records)
    {
        Put(payload, record.data.size(), 4);
        Put(payload, record.address, 4);
        payload.insert(payload.end(), record.data.begin(), record.data.end());
    }
    return payload;
}

// Covers the same bytes as NiosPayload, but with each head and each data block as its own run. For
// data of odd length this can differ from a checksum over the joined payload.
uint32_t NiosCrc(const std::vector<SNiosRecord>& records)
{
    std::vector<Bytes> runs;
    for (const SNiosRecord& record : records)
    {
        Bytes head;
        Put(head, record.data.size(), 4);
        Put(head, record.address, 4);
        runs.push_back(head);
        runs.push_back(record.data);
    }
    return Crc16(runs);
}

// The header takes 56 bytes: length at 0, address at 4, magic at 8, id at 12, the length again at
// 24 and the checksum at 52, with zeros between. The resize calls count from the image's start and
// fill those gaps. The checksum is passed in, so a caller can also build an image with a wrong
// one. The magic must have at least four characters.
Bytes SubImage(const char* magic, uint32_t address, uint32_t id, const Bytes& payload, uint32_t crc)
{
    Bytes image;
    Put(image, payload.size(), 4);
    Put(image, address, 4);
    image.insert(image.end(), magic, magic + 4);
    Put(image, id, 4);
    image.resize(24, 0);
    Put(image, payload.size(), 4);
    image.resize(52, 0);
    Put(image, crc, 4);
    image.insert(image.end(), payload.begin(), payload.end());
    return image;
}

Bytes FpgaImage(uint32_t address, uint32_t id, const Bytes& data)
{
    // An image without data carries 0, and Crc16 isn't called for it.
    return SubImage("FPGA", address, id, data, data.empty() ? 0 : Crc16({data}));
}

Bytes NiosImage(uint32_t address, uint32_t id, const std::vector<SNiosRecord>& records)
{
    return SubImage("NIOS", address, id, NiosPayload(records), NiosCrc(records));
}

Bytes VbnImage(const char* magic, uint32_t address, uint32_t id, const Bytes& nested)
{
    return SubImage(magic, address, id, nested, Crc16({nested}));
}

// The count goes at offset 12 of the 16-byte header just as given and isn't checked against the
// images, so a test can state a wrong one. The other overload fills in the true number.
Bytes Container(const std::vector<Bytes>& images, uint32_t count)
{
    Bytes bytes;
    Put(bytes, 4, 2);
    Put(bytes, 1, 2);
    Put(bytes, 16, 4);
    Put(bytes, 0, 4);
    Put(bytes, count, 4);
    for (const Bytes& image : images)
    {
        bytes.insert(bytes.end(), image.begin(), image.end());
    }
    return bytes;
}

Bytes Container(const std::vector<Bytes>& images)
{
    return Container(images, static_cast<uint32_t>(images.size()));
}

// Builds a file with one record: 8 bytes of file header, a 128-byte zero-filled name field and 16
// bytes of numbers, so the data starts at offset 152. Address and size are each written twice from
// the same value, which keeps the copies in step.
Bytes SingleImage(uint32_t address, const Bytes& data)
{
    Bytes bytes;
    Put(bytes, 2, 2);
    Put(bytes, address, 4);
    Put(bytes, 0, 2);
    Bytes head(128, 0);
    head[0] = 'P';
    head[1] = '_';
    head[2] = 'X';
    bytes.insert(bytes.end(), head.begin(), head.end());
    Put(bytes, 0, 4);
    Put(bytes, data.size(), 4);
    Put(bytes, address, 4);
    Put(bytes, data.size(), 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Values wrap at 256: seed 0xFE gives FE, 01, 04. As 3 and 256 share no factor, the pattern
// repeats only after 256 bytes, so shifted data shows up in a comparison.
Bytes Pattern(size_t count, uint8_t seed)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
    {
        bytes[i] = static_cast<uint8_t>(seed + 3 * i);
    }
    return bytes;
}

// Looks for the interpreter first, then starts it to see whether the cryptography module can be
// imported. Each call that finds Python starts a process.
bool HaveScript()
{
    return access("/usr/bin/python3", X_OK) == 0 &&
           RunTool({"/usr/bin/python3", "-c", "import cryptography"}, "/dev/null") == 0;
}

// On success output holds what the script printed, on failure its error text, so callers can show
// it as the reason. Both are read before the temporary folder goes out of scope.
bool RunScript(const std::vector<std::string>& arguments, std::string& output)
{
    CTemporaryFolder folder;
    std::vector<std::string> command = {"/usr/bin/python3", kScript};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::string outputPath = folder.PathOf("output.txt");
    if (RunTool(command, outputPath, folder.PathOf("errors.txt")) != 0)
    {
        output = folder.ReadFile("errors.txt");
        return false;
    }
    output = folder.ReadFile("output.txt");
    return true;
}

// A file that can't be opened gives an empty vector and no error.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes have left its
    // buffer before a tool opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// For deciphering, the caller sets the key and selects the format on the file beforehand, as
// nothing here does it.
bool LoadBytes(CVbnFile& file, const std::vector<uint8_t>& bytes, bool decrypt)
{
    CMemFile memory;
    memory.Write(bytes.data(), bytes.size());
    return file.Load(memory, decrypt);
}

// A failed save gives an empty vector, even if some bytes were already written. Pass saved to tell
// the cases apart; it may be null.
std::vector<uint8_t> SaveBytes(CVbnFile& file, bool encrypt, bool* saved)
{
    CMemFile memory;
    const bool result = file.Save(memory, encrypt);
    if (saved != nullptr)
    {
        *saved = result;
    }
    if (!result)
    {
        return {};
    }
    // Copies the bytes out, since the memory file ends with this function.
    return std::vector<uint8_t>(memory.GetData(), memory.GetData() + memory.GetLength());
}
} // namespace codefiletest
