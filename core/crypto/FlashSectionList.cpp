/*
 * Keeps a firmware image's sections in order and maps them into one byte address space.
 * DetectAddressUnit settles the unit from overlaps, and ReadAt, GetImageEnd and PlaceBytes
 * multiply by it. ReadAt walks the list once from front to back, so it depends on Sort having put
 * the sections in ascending order. PlaceBytes grows a separate flat image from pieces given in any
 * order and leaves the list alone.
 */
#include "core/crypto/FlashSectionList.h"

#include <algorithm>
#include <cstring>

namespace
{
// Whether a stretch of sizes (bytes, or halved: words) ever starts before the previous
// section's end, walking in list order.
bool HasOverlap(const CFlashSectionList& list, uint32_t sizeDivisor)
{
    uint64_t end = 0;
    for (const auto& section : list)
    {
        if (section == nullptr)
        {
            continue;
        }
        if (section->m_address < end)
        {
            return true;
        }
        // Only the section just before counts, so end may also go down. The 64-bit sum keeps a
        // section near the top of the 32-bit range from wrapping to a small end.
        end = static_cast<uint64_t>(section->m_address) + section->m_size / sizeDivisor;
    }
    return false;
}
} // namespace

CFlashSectionList::CFlashSectionList()
{
    SelectCrcAlgorithm();
}

void CFlashSectionList::SelectCrcAlgorithm()
{
    switch (m_crcKind)
    {
    case 0:
        m_crc = std::make_unique<CCrc16CcittAlgorithm>();
        break;
    case 1:
        m_crc = std::make_unique<CCrc32EthernetAlgorithm>();
        break;
    case 2:
        m_crc = std::make_unique<CCrc16Kora2Algorithm>();
        break;
    default:
        m_crc.reset();
        break;
    }
}

void CFlashSectionList::DeleteAllSections()
{
    clear();
}

bool CFlashSectionList::DetectAddressUnit()
{
    if (m_autoUnit == 0)
    {
        return false;
    }
    // Two sections of size 0x100 at 0 and 0x80 overlap in bytes, but halved the first ends at
    // 0x80, so the unit becomes 2. If an overlap remains after halving, the unit is 1.
    const uint32_t unit = HasOverlap(*this, 1) && !HasOverlap(*this, 2) ? 2 : 1;
    m_addressUnit = unit;
    for (const auto& section : *this)
    {
        if (section != nullptr)
        {
            section->m_addressUnit = unit;
        }
    }
    return true;
}

bool CFlashSectionList::Sort(uint32_t order)
{
    if (order != kAscending && order != kDescending)
    {
        return true;
    }
    const auto before = [order](const CFlashSection& first, const CFlashSection& second) {
        return order == kAscending ? first.m_address < second.m_address : first.m_address > second.m_address;
    };
    // Insertion sort: an entry moves in front of the first earlier one that it must precede.
    // Ascending, 30, 10, 20 becomes 10, 30, 20 and then 10, 20, 30. The strict comparisons leave
    // equal addresses in their old order.
    for (size_t i = 1; i < size(); ++i)
    {
        if ((*this)[i] == nullptr)
        {
            continue;
        }
        for (size_t j = 0; j < i; ++j)
        {
            if ((*this)[j] != nullptr && before(*(*this)[i], *(*this)[j]))
            {
                MoveSection(i, j);
                // After the move, index i holds a different entry, so the comparison must not go
                // on.
                break;
            }
        }
    }
    return true;
}

bool CFlashSectionList::MoveSection(size_t from, size_t to)
{
    if (from == to)
    {
        return true;
    }
    if (to > from || from >= size() || (*this)[from] == nullptr)
    {
        return false;
    }
    // Rotates the stretch by one place, so the entries from to up to the one before from shift
    // back by one. Only the owning pointers move; the sections keep their place in memory.
    std::rotate(begin() + static_cast<std::ptrdiff_t>(to), begin() + static_cast<std::ptrdiff_t>(from),
                begin() + static_cast<std::ptrdiff_t>(from) + 1);
    return true;
}

bool CFlashSectionList::ReadAt(uint64_t unitAddress, uint8_t* buffer, uint32_t count) const
{
    uint64_t cursor = unitAddress * m_addressUnit;
    uint32_t remaining = count;
    uint8_t* out = buffer;
    for (const auto& section : *this)
    {
        if (remaining == 0)
        {
            break;
        }
        if (section == nullptr || section->GetDataLength() == 0)
        {
            continue;
        }
        const uint64_t start = static_cast<uint64_t>(section->m_address) * m_addressUnit;
        const uint64_t end = start + section->GetDataLength();
        if (cursor < start)
        {
            // With the cursor at 6, a section starting at 8 and 8 bytes wanted, 2 bytes of 0xFF
            // come first and then 6 from the section. The limit by remaining keeps the fill inside
            // the buffer.
            const uint32_t fill = static_cast<uint32_t>(std::min<uint64_t>(remaining, start - cursor));
            std::memset(out, 0xFF, fill);
            out += fill;
            cursor += fill;
            remaining -= fill;
        }
        if (remaining != 0 && cursor >= start && cursor < end)
        {
            const uint32_t copy = static_cast<uint32_t>(std::min<uint64_t>(remaining, end - cursor));
            std::memcpy(out, section->GetData().data() + (cursor - start), copy);
            out += copy;
            cursor += copy;
            remaining -= copy;
        }
    }
    return remaining == 0;
}

uint64_t CFlashSectionList::GetImageEnd() const
{
    uint64_t end = 0;
    for (const auto& section : *this)
    {
        if (section != nullptr && section->GetDataLength() != 0)
        {
            end = std::max(end, static_cast<uint64_t>(section->m_address) * m_addressUnit + section->GetDataLength());
        }
    }
    return end;
}

bool CFlashSectionList::FindSectionsByName(const CStdStr& name, std::vector<const CFlashSection*>& sections) const
{
    sections.clear();
    for (const auto& section : *this)
    {
        if (section != nullptr && section->m_name.CompareNoCase(name.c_str()) == 0)
        {
            // The pointers are borrowed from the list and hold only while it keeps those sections.
            sections.push_back(section.get());
        }
    }
    return true;
}

bool CFlashSectionList::ReadSectionWord(const CStdStr& name, uint8_t word[2]) const
{
    std::vector<const CFlashSection*> sections;
    FindSectionsByName(name, sections);
    uint8_t found[2] = {};
    size_t count = 0;
    for (const CFlashSection* section : sections)
    {
        for (uint8_t byte : section->GetData())
        {
            // The break leaves only the inner loop, but count stays 2, so later sections add
            // nothing. Two one-byte sections of the same name together also make a word.
            if (count == 2)
            {
                break;
            }
            found[count++] = byte;
        }
    }
    if (count != 2)
    {
        return false;
    }
    word[0] = found[0];
    word[1] = found[1];
    return true;
}

bool CFlashSectionList::PlaceBytes(uint64_t unitAddress, const uint8_t* bytes, uint32_t count,
                                   SFlatImage& image) const
{
    if (bytes == nullptr || count == 0)
    {
        return false;
    }
    const uint64_t at = unitAddress * m_addressUnit;
    if (image.bytes.empty())
    {
        if (count > kMaxFlatImageSize)
        {
            return false;
        }
        image.base = at;
        image.bytes.assign(bytes, bytes + count);
        return true;
    }
    const uint64_t newBase = std::min(image.base, at);
    const uint64_t newEnd = std::max(image.base + image.bytes.size(), at + count);
    // Tested before the image is touched, so a refusal leaves it as it was.
    if (newEnd - newBase > kMaxFlatImageSize)
    {
        return false;
    }
    if (newBase < image.base)
    {
        // An image at 0x100 that gets bytes at 0xF8 grows by 8 bytes in front; the base moves
        // along, so the existing bytes keep their addresses.
        image.bytes.insert(image.bytes.begin(), static_cast<size_t>(image.base - newBase), 0xFF);
        image.base = newBase;
    }
    if (newEnd > image.base + image.bytes.size())
    {
        image.bytes.resize(static_cast<size_t>(newEnd - image.base), 0xFF);
    }
    std::memcpy(image.bytes.data() + (at - image.base), bytes, count);
    return true;
}
