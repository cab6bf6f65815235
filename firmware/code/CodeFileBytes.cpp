/*
 * Bounded reads over a file: BytesLeft guards ReadBytes, which sizes its vector and then goes
 * through ReadExact to the loop in ReadUpTo.
 */
#include "firmware/code/CodeFileBytes.h"

namespace CodeFileBytes
{
uint64_t BytesLeft(const CFile& file)
{
    const uint64_t length = file.GetLength();
    const uint64_t position = file.GetPosition();
    // A position past the end gives 0 instead of wrapping to a huge unsigned count.
    return position < length ? length - position : 0;
}

size_t ReadUpTo(CFile& file, void* buffer, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        // A read may deliver less than asked, so the loop continues behind the bytes already
        // stored.
        const size_t count = file.Read(static_cast<uint8_t*>(buffer) + done, size - done);
        if (count == 0)
        {
            break;
        }
        done += count;
    }
    return done;
}

bool ReadExact(CFile& file, void* buffer, size_t size)
{
    return ReadUpTo(file, buffer, size) == size;
}

bool ReadBytes(CFile& file, uint64_t count, std::vector<uint8_t>& bytes)
{
    if (count > BytesLeft(file))
    {
        return false;
    }
    bytes.resize(static_cast<size_t>(count));
    return ReadExact(file, bytes.data(), bytes.size());
}
} // namespace CodeFileBytes
