/*
 * Splits a flat image into data regions by walking it as little-endian 16-bit words. Parse empties
 * the list, then calls ScanRegion repeatedly, moving its offset on by the bytes each scan
 * consumed, and turns the offsets it gets back into named elements at base-relative addresses.
 */
#include "firmware/code/AutoLinkerMemoryParser.h"

namespace
{
constexpr uint16_t kErasedWord = 0xFFFF;
// More erased words than this in a row end a region.
constexpr uint32_t kMaxErasedWords = 512;
} // namespace

CAutoLinkerMemoryParser::CAutoLinkerMemoryParser(const uint8_t* buffer, uint64_t base, uint64_t length)
    : m_buffer(buffer), m_base(base), m_length(length)
{
}

bool CAutoLinkerMemoryParser::Parse()
{
    RemoveAll();
    if (m_buffer == nullptr)
    {
        // No buffer and no length is an empty image: success with no regions.
        return m_length == 0;
    }
    uint64_t offset = 0;
    while (offset < m_length)
    {
        bool found = false;
        uint64_t start = 0;
        uint64_t end = 0;
        offset += ScanRegion(offset, found, start, end);
        if (!found)
        {
            break;
        }
        CStdStr name;
        // The name takes the count before the element is added, so numbering starts at 0.
        name.Format("F_Data%i", static_cast<int>(m_elements.size()));
        AddElement(name, static_cast<uint32_t>(m_base + start), static_cast<uint32_t>(end - start), CStdStr());
    }
    return true;
}

uint64_t CAutoLinkerMemoryParser::ScanRegion(uint64_t offset, bool& found, uint64_t& start, uint64_t& end) const
{
    bool inRegion = false;
    uint32_t erased = 0;
    found = false;
    for (uint64_t at = offset; at < m_length; at += 2)
    {
        // A last odd byte counts as the low byte of a word whose high byte is erased.
        const bool last = at + 2 >= m_length;
        // For an image of 5 bytes the word at offset 4 gets 0xFF as its high byte, which avoids
        // reading past the buffer.
        const uint16_t word =
            static_cast<uint16_t>(m_buffer[at] | (at + 1 < m_length ? m_buffer[at + 1] : 0xFF) << 8);
        if (!inRegion)
        {
            if (word != kErasedWord)
            {
                inRegion = true;
                start = end = at;
            }
            // Erased words ahead of a region are skipped without limit; the erased count applies
            // inside a region.
            continue;
        }
        if (word != kErasedWord)
        {
            // The end moves on data words alone, so trailing erased words stay outside the region.
            // At the last word it is clamped to the length, 5 and not 6 for a 5-byte image.
            end = last ? m_length : at + 2;
            erased = 0;
        }
        else if (++erased > kMaxErasedWords)
        {
            found = end > start;
            return at + 2 - offset;
        }
    }
    found = inRegion && end > start;
    return m_length - offset;
}

void CAutoLinkerMemoryParser::AddElement(const CStdStr& name, uint32_t address, uint32_t length,
                                         const CStdStr& attributes)
{
    auto element = std::make_unique<CSectionElement>();
    element->m_name = name;
    element->m_address = address;
    element->m_length = length;
    element->m_attributes = attributes;
    m_elements.push_back(std::move(element));
}

void CAutoLinkerMemoryParser::RemoveAll()
{
    m_elements.clear();
}
