// CFile: a file on disk over a POSIX descriptor, the file object that parameter files, firmware
// images and description files are read from and written to; CMemFile is the same interface over
// a growing buffer in memory. Read, Write, Seek and the length operations raise CFileException
// when the system refuses them; Open answers false instead.
#pragma once

#include "core/text/StdStr.h"

#include <cstddef>
#include <cstdint>
#include <exception>

class CFileException : public std::exception
{
public:
    // The operation that failed, with the system's error number (0 when it gave none).
    enum ECause
    {
        genericException = 1,
        fileNotFound = 2,
        accessDenied = 5,
        invalidFile = 7,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException(int cause, int systemError, CStdStr fileName);

    int GetCause() const { return m_cause; }
    int GetSystemError() const { return m_systemError; }
    const CStdStr& GetFileName() const { return m_fileName; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    int m_cause;
    int m_systemError;
    CStdStr m_fileName;
    CStdStr m_description;
};

// The status of a file on disk: its times (seconds since 1970), size, attributes and full path.
struct CFileStatus
{
    // Attribute bits.
    static constexpr uint8_t readOnly = 0x01;
    static constexpr uint8_t directory = 0x10;

    int64_t m_ctime = 0;
    int64_t m_mtime = 0;
    int64_t m_atime = 0;
    uint64_t m_size = 0;
    uint8_t m_attribute = 0;
    CStdStr m_szFullName;
};

class CFile
{
public:
    enum EOpenFlags : unsigned
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        // Creates the file, or empties an existing one; a new file gets 0666 less the umask.
        modeCreate = 0x1000,
    };
    enum ESeekPosition
    {
        begin = 0,
        current = 1,
        end = 2,
    };

    CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Closes the file; errors of the close are not reported.
    virtual ~CFile();

    // Opens the path with the flags; false (and the system's error number in *systemError) when
    // it cannot be opened or is a folder. An open file is closed first.
    virtual bool Open(const CStdStr& path, unsigned flags, int* systemError = nullptr);
    virtual bool IsOpen() const;
    // The status of the file or folder at the path; false (the status untouched) when it has none.
    static bool GetStatus(const CStdStr& path, CFileStatus& status);
    // The path the file was opened with (empty for an unnamed file).
    const CStdStr& GetFilePath() const;
    void SetFilePath(const CStdStr& path);

    // Reads up to size bytes at the position and answers how many came (0 at the end).
    virtual size_t Read(void* buffer, size_t size);
    // Writes every byte or raises (a full disk, an input/output error).
    virtual void Write(const void* buffer, size_t size);
    // Moves the position by offset from begin, current or end; answers the new position. A
    // position before the start raises.
    virtual uint64_t Seek(int64_t offset, int from);
    void SeekToBegin();
    uint64_t SeekToEnd();
    virtual uint64_t GetPosition() const;
    virtual uint64_t GetLength() const;
    // Cuts or extends the file to the length; the position stays.
    virtual void SetLength(uint64_t length);
    // Hands the written bytes to the disk (fsync).
    virtual void Flush();
    // Closes the descriptor; raises when the close reports a lost write.
    virtual void Close();

protected:
    // Raises the exception of the failed operation for the system's error number.
    [[noreturn]] void ThrowSystemError(int systemError) const;
    // Takes over an open descriptor (closing the one held).
    void Attach(int descriptor, const CStdStr& path);
    int GetDescriptor() const { return m_descriptor; }

private:
    int m_descriptor = -1;
    CStdStr m_path;
};
