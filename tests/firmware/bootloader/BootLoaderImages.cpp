/*
 * Wraps each block list into a nested code file with one flash section per block, then packs the
 * two files as sub-images of one container, program blocks under 0x40102 and static blocks under
 * 0x40103, ready to be written to a memory file and loaded.
 */
#include "tests/firmware/bootloader/BootLoaderImages.h"

#include "firmware/code/VbnFile.h"
#include "tests/firmware/code/CodeFileTools.h"

#include "core/crypto/FlashSection.h"

#include <memory>

namespace
{
std::vector<uint8_t> NestedFile(const std::vector<SImageBlock>& blocks)
{
    CVbnFile file;
    for (const SImageBlock& block : blocks)
    {
        auto section = std::make_unique<CFlashSection>();
        section->Set(block.name, "", 0, block.address, static_cast<uint32_t>(block.data.size()), block.data.data(),
                     static_cast<uint32_t>(block.data.size()));
        file.m_sections.push_back(std::move(section));
    }
    return codefiletest::SaveBytes(file, false);
}
} // namespace

std::vector<uint8_t> BootLoaderImage(const std::vector<SImageBlock>& program, const std::vector<SImageBlock>& statics)
{
    using namespace codefiletest;
    return Container({VbnImage("VBN ", 0, 0x40102, NestedFile(program)), VbnImage("VBN ", 0, 0x40103, NestedFile(statics))});
}
