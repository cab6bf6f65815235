// CMemFile: a file held in memory that grows in steps of a given size as it is written, the
// container of templates, rendered reports and streams copied out of packages.
#pragma once

#include "core/platform/File.h"

#include <vector>

class CMemFile : public CFile
{
public:
    // The buffer grows in steps of growBytes (at least 1).
    explicit CMemFile(size_t growBytes = 1024);

    // A memory file is always open; Open is refused.
    bool Open(const CStdStr& path, unsigned flags, int* systemError = nullptr) override;
    size_t Read(void* buffer, size_t size) override;
    // Writes at the position, growing the buffer in whole steps; raises diskFull when the memory
    // cannot be had.
    void Write(const void* buffer, size_t size) override;
    uint64_t Seek(int64_t offset, int from) override;
    uint64_t GetPosition() const override;
    uint64_t GetLength() const override;
    void SetLength(uint64_t length) override;
    void Flush() override;
    // Keeps the bytes: a memory file has no descriptor to give back.
    void Close() override;
    bool IsOpen() const override;

    // The bytes of the file (GetLength of them).
    const uint8_t* GetData() const;
    // The buffer's size, a whole number of growth steps.
    size_t GetBufferSize() const;

private:
    void Reserve(uint64_t length);

    size_t m_growBytes;
    std::vector<uint8_t> m_buffer;
    uint64_t m_length = 0;
    uint64_t m_position = 0;
};
