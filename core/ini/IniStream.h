// CIniStream: the seekable byte stream that the INI parser and the streaming INI reader work on,
// owned by the caller; CIniMemoryStream holds the bytes in memory (an in-memory copy of a package
// file), CIniFileStream is an open file.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <string>
#include <vector>

class CIniStream
{
public:
    enum class ESeekOrigin
    {
        Begin,
        Current,
    };

    virtual ~CIniStream() = default;

    // Reads up to count bytes from the position on; answers the number read, 0 at the end.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    // Writes count bytes at the position, growing the stream as needed.
    virtual bool Write(const void* data, uint32_t count) = 0;
    // Moves the position; a position before the start is refused and leaves it unchanged.
    virtual bool Seek(int64_t offset, ESeekOrigin origin) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual uint64_t GetLength() const = 0;
    virtual bool SetLength(uint64_t length) = 0;
};

class CIniMemoryStream : public CIniStream
{
public:
    CIniMemoryStream() = default;
    explicit CIniMemoryStream(const std::string& bytes);

    uint32_t Read(void* buffer, uint32_t count) override;
    bool Write(const void* data, uint32_t count) override;
    bool Seek(int64_t offset, ESeekOrigin origin) override;
    uint64_t GetPosition() const override;
    uint64_t GetLength() const override;
    bool SetLength(uint64_t length) override;

    std::string GetBytes() const;

private:
    std::vector<char> m_bytes;
    uint64_t m_position = 0;
};

class CIniFileStream : public CIniStream
{
public:
    CIniFileStream() = default;
    ~CIniFileStream() override;
    CIniFileStream(const CIniFileStream&) = delete;
    CIniFileStream& operator=(const CIniFileStream&) = delete;

    // Opens an existing file for reading, or for reading and writing, created when it is missing.
    bool Open(CStdStr path, bool forWriting);
    void Close();
    bool IsOpen() const;

    uint32_t Read(void* buffer, uint32_t count) override;
    bool Write(const void* data, uint32_t count) override;
    bool Seek(int64_t offset, ESeekOrigin origin) override;
    uint64_t GetPosition() const override;
    uint64_t GetLength() const override;
    bool SetLength(uint64_t length) override;

private:
    int m_descriptor = -1;
};
