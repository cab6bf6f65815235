// CArchive: a byte archive in the layout of the class library's archive, storing into or
// loading from memory. Numbers are little-endian; texts carry the class library's length prefix.
// Malformed input (reading past the end, a bad schema or version) raises CArchiveException.
#pragma once

#include "core/text/StdStr.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

class CArchiveException : public std::exception
{
public:
    // The causes of the class library's archive exception, with its numbers.
    enum Cause
    {
        none = 0,
        genericException = 1,
        readOnly = 2,   // a value was written into an archive that is loading
        endOfFile = 3,  // a value was read past the end of the data
        writeOnly = 4,  // a value was read from an archive that is storing
        badIndex = 5,
        badClass = 6,
        badSchema = 7,  // the data has a version or layout the reader does not know
    };

    // The text names what was being read (for example the object whose version was wrong).
    explicit CArchiveException(int cause, CStdStr text = CStdStr());

    int GetCause() const { return m_cause; }
    const CStdStr& GetText() const { return m_text; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    int m_cause;
    CStdStr m_text;
    CStdStr m_description;
};

class CArchive
{
public:
    // A storing archive: its bytes collect in memory (GetData).
    CArchive();
    // A loading archive over a copy of the given bytes.
    CArchive(const void* data, size_t size);
    explicit CArchive(std::vector<uint8_t> data);

    bool IsStoring() const { return !m_loading; }
    bool IsLoading() const { return m_loading; }

    // The bytes stored so far, or the bytes being loaded.
    const std::vector<uint8_t>& GetData() const { return m_data; }
    // Bytes not yet read (0 for a storing archive).
    size_t GetRemaining() const;

    CArchive& operator<<(uint8_t value);
    CArchive& operator<<(uint16_t value);
    CArchive& operator<<(int32_t value);
    CArchive& operator<<(uint32_t value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    // The text with its length prefix and without a terminator.
    CArchive& operator<<(const CStdStr& text);

    CArchive& operator>>(uint8_t& value);
    CArchive& operator>>(uint16_t& value);
    CArchive& operator>>(int32_t& value);
    CArchive& operator>>(uint32_t& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);
    // Reads a length-prefixed text; a text stored in 16-bit characters is brought to 8 bits
    // (characters above 0xFF become '?').
    CArchive& operator>>(CStdStr& text);
    // Reads a length-prefixed text as operator>> does, but a text stored in 16-bit characters
    // comes back as UTF-8 (a lone surrogate as U+FFFD); 8-bit characters are taken as they are.
    CArchive& ReadUtf8Text(CStdStr& text);

    void Write(const void* data, size_t size);
    // Copies up to size bytes and answers how many there were; never reads past the end.
    size_t Read(void* buffer, size_t size);

    // Throws endOfFile unless at least size bytes remain to be read. Loaders call it with a
    // length they read before they allocate for it.
    void EnsureRemaining(uint64_t size) const;
    // Reads a 32-bit element count and checks that the rest of the archive can hold that many
    // elements of at least bytesPerElement bytes each (endOfFile otherwise).
    uint32_t ReadElementCount(size_t bytesPerElement);

private:
    void WriteLittleEndian(uint64_t value, size_t size);
    uint64_t ReadLittleEndian(size_t size);
    void CheckStoring() const;
    void CheckLoading() const;
    uint64_t ReadTextLength(bool& wide);
    // A length-prefixed text; 16-bit characters as UTF-8, or each brought to 8 bits ('?' above 0xFF).
    void ReadText(CStdStr& text, bool wideAsUtf8);

    bool m_loading;
    std::vector<uint8_t> m_data;
    size_t m_position = 0;
};
