/*
 * Enciphers and deciphers byte blocks with AES-128, both formats through RunCipher. They differ in
 * where the chain starts: one from a block of zeros, the other from a random block that travels
 * enciphered in front of the data. The plain length is not stored: deciphering gives back whole
 * blocks with the zero filling, so the caller has to know the length. The base class refuses both
 * directions.
 */
#include "core/crypto/EncryptionFormat.h"

#include "core/crypto/Rijndael.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <limits>

namespace
{
using Block = CRijndael::Block;
constexpr size_t kBlockSize = CRijndael::kBlockSize;

enum class EDirection
{
    Encipher,
    Decipher
};

// Fills the block from the system's non-deterministic random source.
bool FillRandom(Block& block)
{
    size_t filled = 0;
    while (filled < block.size())
    {
        // May deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on
        // behind what is filled.
        const ssize_t count = getrandom(block.data() + filled, block.size() - filled, 0);
        if (count < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        filled += static_cast<size_t>(count);
    }
    return true;
}

// Runs AES-128 CBC from the chain block over the optional first block, then the data filled with
// zero bytes to a whole number of blocks. The result goes to output only on success; any error
// of the cipher or of the allocation answers false.
bool RunCipher(const uint8_t* key, const Block& chainBlock, const Block* firstBlock, const uint8_t* data,
               size_t dataSize, EDirection direction, std::vector<uint8_t>& output)
{
    // Rounds up to whole blocks: 20 bytes become 32, and 32 stay 32. Done in 64 bits, so that
    // 0xFFFFFFF1 rounds to 0x100000000 and is refused below instead of wrapping to 0.
    const uint64_t paddedSize = (static_cast<uint64_t>(dataSize) + kBlockSize - 1) / kBlockSize * kBlockSize;
    const uint64_t totalSize = paddedSize + (firstBlock != nullptr ? kBlockSize : 0);
    if (totalSize > std::numeric_limits<uint32_t>::max())
    {
        return false;
    }
    try
    {
        std::vector<uint8_t> input(static_cast<size_t>(totalSize), 0);
        auto cursor = input.begin();
        if (firstBlock != nullptr)
        {
            cursor = std::copy(firstBlock->begin(), firstBlock->end(), cursor);
        }
        std::copy(data, data + dataSize, cursor);

        // A buffer of its own keeps output untouched on failure. As data has been copied by now,
        // it may even point into output.
        std::vector<uint8_t> result(input.size(), 0);
        CRijndael cipher;
        cipher.MakeKey(key, chainBlock);
        if (direction == EDirection::Encipher)
        {
            cipher.Encrypt(input.data(), result.data(), input.size());
        }
        else
        {
            cipher.Decrypt(input.data(), result.data(), input.size());
        }
        output = std::move(result);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}
} // namespace

// ---- CEncryptionFormat ----

uint32_t CEncryptionFormat::HeaderSize() const
{
    return 0;
}

bool CEncryptionFormat::Encrypt(const uint8_t*, uint32_t, std::vector<uint8_t>&) const
{
    return false;
}

bool CEncryptionFormat::Decrypt(const uint8_t*, uint32_t, std::vector<uint8_t>&) const
{
    return false;
}

// ---- CAes128EncryptionFormat ----

uint32_t CAes128EncryptionFormat::HeaderSize() const
{
    return 0;
}

bool CAes128EncryptionFormat::Encrypt(const uint8_t* data, uint32_t size, std::vector<uint8_t>& output) const
{
    if (m_key == nullptr || data == nullptr || size == 0)
    {
        return false;
    }
    // Decrypt has to pass the same zero block, as the first block of data is chained with it.
    return RunCipher(m_key, Block{}, nullptr, data, size, EDirection::Encipher, output);
}

bool CAes128EncryptionFormat::Decrypt(const uint8_t* data, uint32_t size, std::vector<uint8_t>& output) const
{
    if (m_key == nullptr || data == nullptr || size == 0)
    {
        return false;
    }
    return RunCipher(m_key, Block{}, nullptr, data, size, EDirection::Decipher, output);
}

// ---- CAes128CbcEncryptionFormat ----

uint32_t CAes128CbcEncryptionFormat::HeaderSize() const
{
    // Room for the enciphered first block: 20 bytes of data become 16 + 32 = 48.
    return kBlockSize;
}

bool CAes128CbcEncryptionFormat::Encrypt(const uint8_t* data, uint32_t size, std::vector<uint8_t>& output) const
{
    if (m_key == nullptr || data == nullptr || size == 0)
    {
        return false;
    }
    // The IV is not kept: the enciphered random first block serves as the chain of the rest.
    Block iv;
    Block firstBlock;
    if (!FillRandom(iv) || !FillRandom(firstBlock))
    {
        return false;
    }
    // In CBC a block is deciphered with the enciphered one before it, so Decrypt needs neither iv
    // nor the plain firstBlock.
    return RunCipher(m_key, iv, &firstBlock, data, size, EDirection::Encipher, output);
}

bool CAes128CbcEncryptionFormat::Decrypt(const uint8_t* data, uint32_t size, std::vector<uint8_t>& output) const
{
    // Exactly one block would be the header without data.
    if (m_key == nullptr || data == nullptr || size <= kBlockSize)
    {
        return false;
    }
    Block chainBlock;
    std::copy(data, data + kBlockSize, chainBlock.begin());
    // Of 48 bytes, 32 are deciphered; data that was 20 bytes long comes back with 12 zeros behind
    // it.
    return RunCipher(m_key, chainBlock, nullptr, data + kBlockSize, size - kBlockSize, EDirection::Decipher, output);
}
