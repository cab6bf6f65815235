// Fuzz target: the code-file reader, single images and containers. The first byte chooses a
// deciphering load (bit 0) and the unit detection (bit 1); the rest is the file. A load that
// succeeds gives only data that stands in the file: each plain section's data, each sub-image's
// carried header bytes, NIOS record and FPGA data. A single image loaded in plain form that saves
// loads again with the same sections.
#include "core/platform/MemFile.h"
#include "firmware/code/FlashFpgaImage.h"
#include "firmware/code/FlashNiosImage.h"
#include "firmware/code/VbnFile.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
const uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

bool InInput(const uint8_t* data, size_t size, const uint8_t* part, size_t partSize)
{
    return partSize == 0 || std::search(data, data + size, part, part + partSize) != data + size;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const bool decrypt = (data[0] & 1) != 0;
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;
    CMemFile memory;
    memory.Write(file, fileSize);

    CVbnFile code;
    code.m_key = kKey;
    code.m_sections.m_autoUnit = (data[0] & 2) != 0 ? 0 : 1;
    code.SelectEncryptionFormat();
    if (!code.Load(memory, decrypt))
    {
        return 0;
    }
    const bool container = code.m_fileType == CVbnFile::kContainerFileType;
    for (const auto& section : code.m_sections)
    {
        FuzzCheck(section->GetDataLength() <= (container ? CFlashSectionList::kMaxFlatImageSize : fileSize),
                  "a section is no larger than the file allows");
        FuzzCheck(decrypt || container || InInput(file, fileSize, section->GetData().data(), section->GetDataLength()),
                  "a plain section's data stands in the file");
    }
    for (const auto& image : code.GetSubImages())
    {
        // Bytes 0 to 51 as read; the payload size of a parsed image and the CRC may be new.
        FuzzCheck(InInput(file, fileSize, image->GetHeader().data(), 52), "a sub-image header stands in the file");
        if (const auto* fpga = dynamic_cast<const CFlashFpgaImage*>(image.get()))
        {
            FuzzCheck(InInput(file, fileSize, fpga->m_data.data(), fpga->m_data.size()), "FPGA data stands in the file");
        }
        if (const auto* nios = dynamic_cast<const CFlashNiosImage*>(image.get()); nios != nullptr && !decrypt)
        {
            for (const CFlashNiosRecord& record : nios->m_records)
            {
                FuzzCheck(InInput(file, fileSize, record.m_data.data(), record.m_data.size()),
                          "NIOS record data stands in the file");
            }
        }
    }

    if (!decrypt && !container)
    {
        CMemFile saved;
        if (code.Save(saved, false))
        {
            CVbnFile again;
            FuzzCheck(again.Load(saved), "a saved single image loads again");
            FuzzCheck(again.m_sections.size() == code.m_sections.size(), "it has as many sections");
            for (size_t i = 0; i < code.m_sections.size() && i < again.m_sections.size(); ++i)
            {
                FuzzCheck(again.m_sections[i]->GetData() == code.m_sections[i]->GetData(), "with the same data");
            }
        }
    }
    return 0;
}
