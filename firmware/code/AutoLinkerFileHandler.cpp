/*
 * Presents a flat memory image through the section-source interface, with the region scan left to
 * a parser member built over the same borrowed buffer. Parse must run before the section count
 * means anything, since the count is simply the parser's list size. GetGap needs no scan: it works
 * from the base, the length and the section lookup.
 */
#include "firmware/code/AutoLinkerFileHandler.h"

CAutoLinkerFileHandler::CAutoLinkerFileHandler(const uint8_t* buffer, uint64_t base, uint64_t length)
    : m_buffer(buffer), m_base(base), m_length(length), m_parser(buffer, base, length)
{
}

bool CAutoLinkerFileHandler::Parse()
{
    return m_parser.Parse();
}

bool CAutoLinkerFileHandler::ParseFile(const CStdStr&)
{
    return Parse();
}

uint32_t CAutoLinkerFileHandler::GetSectionCount() const
{
    return static_cast<uint32_t>(m_parser.GetElements().size());
}

bool CAutoLinkerFileHandler::GetGap(int index, uint64_t address, CStdStr& name, CStdStr& attributes,
                                    uint64_t& gapAddress, const uint8_t*& data, uint64_t& length) const
{
    uint64_t end = m_base + m_length;
    CStdStr sectionName;
    CStdStr sectionAttributes;
    uint32_t sectionAddress = 0;
    const uint8_t* sectionData = nullptr;
    uint32_t sectionLength = 0;
    // Index -1 asks for section 0; if the lookup fails, end stays at the image's end. With base
    // 0x1000, length 0x200 and address 0x1080, the gap is then 0x180 bytes from buffer offset
    // 0x80.
    if (index + 1 >= 0 && GetSection(static_cast<uint32_t>(index + 1), sectionName, sectionAttributes,
                                     sectionAddress, sectionData, sectionLength, 0))
    {
        end = sectionAddress;
    }
    if (address < m_base || end <= address || end > m_base + m_length)
    {
        return false;
    }
    name = "GapSection";
    attributes.clear();
    gapAddress = address;
    data = m_buffer + (address - m_base);
    length = end - address;
    return true;
}
