// Holds a file's exclusive lock for the lifetime of the object, as a program that writes the file
// would: readers that share the file are kept out while it is held.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

class CWriterFileLock
{
public:
    explicit CWriterFileLock(const std::string& path) : m_descriptor(::open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        m_held = m_descriptor >= 0 && ::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0;
    }
    ~CWriterFileLock()
    {
        if (m_descriptor >= 0)
        {
            ::close(m_descriptor);
        }
    }
    CWriterFileLock(const CWriterFileLock&) = delete;
    CWriterFileLock& operator=(const CWriterFileLock&) = delete;

    // False when the file could not be opened or another holds a lock on it.
    bool IsHeld() const { return m_held; }

private:
    int m_descriptor;
    bool m_held = false;
};
