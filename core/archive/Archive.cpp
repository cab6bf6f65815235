/*
 * Stores numbers and texts as bytes in one memory buffer, or loads them back from it, with the
 * direction fixed when the archive is constructed. Stored numbers are appended to the buffer
 * through one little-endian writer. Loading goes through a matching reader that checks the
 * remaining size before it advances the shared read position. Texts put a variable-length prefix
 * in front of their bytes, and the reader also accepts 16-bit text, which the writer here does not
 * produce. Values carry no type tags, so a loader must read the same types in the order in which
 * they were stored. Wrong direction or missing data is reported by throwing CArchiveException.
 */
#include "core/archive/Archive.h"

#include "core/text/StreamText.h"

#include <cstring>
#include <string>

namespace
{
const char* DescribeCause(int cause)
{
    switch (cause)
    {
    case CArchiveException::none:
        return "no error";
    case CArchiveException::readOnly:
        return "tried to write into an archive opened for loading";
    case CArchiveException::endOfFile:
        return "reached the end of the archive while reading";
    case CArchiveException::writeOnly:
        return "tried to read from an archive opened for storing";
    case CArchiveException::badIndex:
        return "bad index";
    case CArchiveException::badClass:
        return "unexpected object class";
    case CArchiveException::badSchema:
        return "unexpected version";
    // Takes genericException and any number outside the enum, so every cause yields a valid
    // string.
    default:
        return "archive error";
    }
}

constexpr uint8_t kByteLengthEscape = 0xFF;
// A text of exactly this length cannot use the word form, because the reader would take its length
// for the marker.
constexpr uint16_t kWideTextMarker = 0xFFFE;
constexpr uint16_t kWordLengthEscape = 0xFFFF;
constexpr uint32_t kDoubleWordLengthEscape = 0xFFFFFFFF;
}

CArchiveException::CArchiveException(int cause, CStdStr text)
    : m_cause(cause), m_text(std::move(text)), m_description(DescribeCause(cause))
{
    // Tests the member, since the parameter has already been moved from. With cause endOfFile and
    // text "Node", the description reads "reached the end of the archive while reading: Node".
    if (!m_text.empty())
    {
        m_description += ": ";
        m_description += m_text;
    }
}

CArchive::CArchive() : m_loading(false)
{
}

CArchive::CArchive(const void* data, size_t size) : m_loading(true)
{
    if (data != nullptr && size > 0)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_data.assign(bytes, bytes + size);
    }
}

CArchive::CArchive(std::vector<uint8_t> data) : m_loading(true), m_data(std::move(data))
{
}

size_t CArchive::GetRemaining() const
{
    return m_loading ? m_data.size() - m_position : 0;
}

void CArchive::CheckStoring() const
{
    if (m_loading)
    {
        throw CArchiveException(CArchiveException::readOnly);
    }
}

void CArchive::CheckLoading() const
{
    if (!m_loading)
    {
        throw CArchiveException(CArchiveException::writeOnly);
    }
}

void CArchive::EnsureRemaining(uint64_t size) const
{
    // Comes first so that a storing archive reports writeOnly; its remaining size is 0 and would
    // otherwise look like endOfFile.
    CheckLoading();
    if (size > GetRemaining())
    {
        throw CArchiveException(CArchiveException::endOfFile);
    }
}

void CArchive::WriteLittleEndian(uint64_t value, size_t size)
{
    CheckStoring();
    for (size_t i = 0; i < size; ++i)
    {
        // The lowest byte goes first: 0x1234 with size 2 is stored as 34 12.
        m_data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint64_t CArchive::ReadLittleEndian(size_t size)
{
    // Checks the whole number before any byte is taken, so a failed read leaves the position where
    // it was and the caller's variable unassigned.
    EnsureRemaining(size);
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
    {
        // The byte is widened before the shift, since an int could not hold the upper bytes of an
        // 8-byte value.
        value |= static_cast<uint64_t>(m_data[m_position + i]) << (8 * i);
    }
    m_position += size;
    return value;
}

CArchive& CArchive::operator<<(uint8_t value)
{
    WriteLittleEndian(value, 1);
    return *this;
}

CArchive& CArchive::operator<<(uint16_t value)
{
    WriteLittleEndian(value, 2);
    return *this;
}

CArchive& CArchive::operator<<(int32_t value)
{
    WriteLittleEndian(static_cast<uint32_t>(value), 4);
    return *this;
}

CArchive& CArchive::operator<<(uint32_t value)
{
    WriteLittleEndian(value, 4);
    return *this;
}

CArchive& CArchive::operator<<(float value)
{
    uint32_t pattern = 0;
    // Copies the bits instead of converting the number, so fractions survive: 1.0f is stored as 00
    // 00 80 3F.
    std::memcpy(&pattern, &value, sizeof(pattern));
    WriteLittleEndian(pattern, 4);
    return *this;
}

CArchive& CArchive::operator<<(double value)
{
    uint64_t pattern = 0;
    std::memcpy(&pattern, &value, sizeof(pattern));
    WriteLittleEndian(pattern, 8);
    return *this;
}

CArchive& CArchive::operator<<(const CStdStr& text)
{
    CheckStoring();
    const uint64_t length = text.size();
    // Picks the shortest prefix that cannot be mistaken for an escape. A length of 254 is the
    // single byte FE, 255 becomes FF FF 00, and 65534 skips the word form and becomes FF FF FF FE
    // FF 00 00.
    if (length < kByteLengthEscape)
    {
        WriteLittleEndian(length, 1);
    }
    else if (length < kWideTextMarker)
    {
        WriteLittleEndian(kByteLengthEscape, 1);
        WriteLittleEndian(length, 2);
    }
    else if (length < kDoubleWordLengthEscape)
    {
        WriteLittleEndian(kByteLengthEscape, 1);
        WriteLittleEndian(kWordLengthEscape, 2);
        WriteLittleEndian(length, 4);
    }
    else
    {
        WriteLittleEndian(kByteLengthEscape, 1);
        WriteLittleEndian(kWordLengthEscape, 2);
        WriteLittleEndian(kDoubleWordLengthEscape, 4);
        WriteLittleEndian(length, 8);
    }
    Write(text.data(), text.size());
    return *this;
}

CArchive& CArchive::operator>>(uint8_t& value)
{
    value = static_cast<uint8_t>(ReadLittleEndian(1));
    return *this;
}

CArchive& CArchive::operator>>(uint16_t& value)
{
    value = static_cast<uint16_t>(ReadLittleEndian(2));
    return *this;
}

CArchive& CArchive::operator>>(int32_t& value)
{
    value = static_cast<int32_t>(static_cast<uint32_t>(ReadLittleEndian(4)));
    return *this;
}

CArchive& CArchive::operator>>(uint32_t& value)
{
    value = static_cast<uint32_t>(ReadLittleEndian(4));
    return *this;
}

CArchive& CArchive::operator>>(float& value)
{
    const auto pattern = static_cast<uint32_t>(ReadLittleEndian(4));
    std::memcpy(&value, &pattern, sizeof(value));
    return *this;
}

CArchive& CArchive::operator>>(double& value)
{
    const uint64_t pattern = ReadLittleEndian(8);
    std::memcpy(&value, &pattern, sizeof(value));
    return *this;
}

// The length prefix: a byte below 0xFF, else a word below 0xFFFF, else a double word below
// 0xFFFFFFFF, else a 64-bit length. A word of 0xFFFE before the length marks a text of 16-bit
// characters, whose length prefix then starts again with a byte.
uint64_t CArchive::ReadTextLength(bool& wide)
{
    wide = false;
    uint64_t length = ReadLittleEndian(1);
    if (length < kByteLengthEscape)
    {
        return length;
    }
    length = ReadLittleEndian(2);
    if (length == kWideTextMarker)
    {
        wide = true;
        length = ReadLittleEndian(1);
        if (length < kByteLengthEscape)
        {
            return length;
        }
        length = ReadLittleEndian(2);
    }
    // Both character widths continue here. For 16-bit text the result counts characters, not
    // bytes.
    if (length < kWordLengthEscape)
    {
        return length;
    }
    length = ReadLittleEndian(4);
    if (length < kDoubleWordLengthEscape)
    {
        return length;
    }
    return ReadLittleEndian(8);
}

CArchive& CArchive::operator>>(CStdStr& text)
{
    ReadText(text, false);
    return *this;
}

CArchive& CArchive::ReadUtf8Text(CStdStr& text)
{
    ReadText(text, true);
    return *this;
}

void CArchive::ReadText(CStdStr& text, bool wideAsUtf8)
{
    bool wide = false;
    const uint64_t length = ReadTextLength(wide);
    if (!wide)
    {
        // Must precede the assignment, because the length comes from the data and could be far
        // larger than the buffer.
        EnsureRemaining(length);
        text.assign(reinterpret_cast<const char*>(m_data.data() + m_position), static_cast<size_t>(length));
        m_position += static_cast<size_t>(length);
        return;
    }
    // Divides instead of doubling the length, which could wrap around in 64 bits. With 7 bytes
    // left, at most 3 characters are accepted.
    if (length > GetRemaining() / 2)
    {
        throw CArchiveException(CArchiveException::endOfFile);
    }
    std::u16string units(static_cast<size_t>(length), u'\0');
    for (char16_t& unit : units)
    {
        unit = static_cast<char16_t>(ReadLittleEndian(2));
    }
    if (wideAsUtf8)
    {
        text = Utf16ToUtf8(units);
        return;
    }
    // Built separately, so the caller's text is replaced only once the conversion is complete.
    CStdStr result;
    result.reserve(units.size());
    for (const char16_t unit : units)
    {
        result += unit <= 0xFF ? static_cast<char>(unit) : '?';
    }
    text = std::move(result);
}

void CArchive::Write(const void* data, size_t size)
{
    CheckStoring();
    if (data != nullptr && size > 0)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_data.insert(m_data.end(), bytes, bytes + size);
    }
}

size_t CArchive::Read(void* buffer, size_t size)
{
    CheckLoading();
    if (buffer == nullptr)
    {
        return 0;
    }
    // A short read is not an error here, unlike in the operators: asking for 10 bytes with 4 left
    // copies 4 and returns 4.
    const size_t count = size < GetRemaining() ? size : GetRemaining();
    if (count > 0)
    {
        std::memcpy(buffer, m_data.data() + m_position, count);
    }
    m_position += count;
    return count;
}

uint32_t CArchive::ReadElementCount(size_t bytesPerElement)
{
    uint32_t count = 0;
    *this >> count;
    // Zero counts as one byte, which avoids a division by zero and still bounds the count by the
    // data left.
    const uint64_t perElement = bytesPerElement > 0 ? bytesPerElement : 1;
    // The remaining size no longer includes the count itself. With 10 bytes left and 4 per
    // element, a count of 2 passes and 3 throws, before the caller sizes anything by it.
    if (count > GetRemaining() / perElement)
    {
        throw CArchiveException(CArchiveException::endOfFile);
    }
    return count;
}
