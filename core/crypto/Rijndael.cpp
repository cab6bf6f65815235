#include "core/crypto/Rijndael.h"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace
{
constexpr size_t kWordsPerKey = 4;

// Multiplication by x in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t Times2(uint8_t value)
{
    return static_cast<uint8_t>((value << 1) ^ ((value & 0x80) != 0 ? 0x1B : 0x00));
}

constexpr uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    for (; b != 0; b >>= 1, a = Times2(a))
    {
        if ((b & 1) != 0)
        {
            product ^= a;
        }
    }
    return product;
}

constexpr uint8_t RotateLeft(uint8_t value, int count)
{
    return static_cast<uint8_t>((value << count) | (value >> (8 - count)));
}

// The S-box: the multiplicative inverse followed by the affine transformation. The inverses come
// from the powers of the generator 3 (inverse of 3^i is 3^(255-i)), which keeps the evaluation
// short enough for every compiler's constant-expression limit.
constexpr std::array<uint8_t, 256> MakeSubstitutionBox()
{
    std::array<uint8_t, 256> power{};
    std::array<uint8_t, 256> logarithm{};
    uint8_t x = 1;
    for (int exponent = 0; exponent < 255; ++exponent)
    {
        power[exponent] = x;
        logarithm[x] = static_cast<uint8_t>(exponent);
        x = static_cast<uint8_t>(x ^ Times2(x));
    }
    std::array<uint8_t, 256> box{};
    for (int value = 0; value < 256; ++value)
    {
        const uint8_t inverse = value == 0 ? 0 : power[(255 - logarithm[value]) % 255];
        box[value] = static_cast<uint8_t>(inverse ^ RotateLeft(inverse, 1) ^ RotateLeft(inverse, 2) ^
                                          RotateLeft(inverse, 3) ^ RotateLeft(inverse, 4) ^ 0x63);
    }
    return box;
}

constexpr std::array<uint8_t, 256> MakeInverseBox(const std::array<uint8_t, 256>& box)
{
    std::array<uint8_t, 256> inverse{};
    for (int value = 0; value < 256; ++value)
    {
        inverse[box[value]] = static_cast<uint8_t>(value);
    }
    return inverse;
}

constexpr std::array<uint8_t, 256> kSBox = MakeSubstitutionBox();
constexpr std::array<uint8_t, 256> kInverseSBox = MakeInverseBox(kSBox);
static_assert(kSBox[0x00] == 0x63 && kSBox[0x53] == 0xED && kInverseSBox[0x63] == 0x00);

using Block = CRijndael::Block;

void AddRoundKey(Block& state, const Block& roundKey)
{
    for (size_t i = 0; i < state.size(); ++i)
    {
        state[i] ^= roundKey[i];
    }
}

void SubBytes(Block& state, const std::array<uint8_t, 256>& box)
{
    for (uint8_t& byte : state)
    {
        byte = box[byte];
    }
}

// The state is kept column by column (byte r + 4c is row r of column c); row r turns left by r
// columns when encrypting and right by r when decrypting.
void ShiftRows(Block& state, bool inverse)
{
    const Block original = state;
    for (size_t row = 1; row < 4; ++row)
    {
        for (size_t column = 0; column < 4; ++column)
        {
            const size_t from = inverse ? (column + 4 - row) % 4 : (column + row) % 4;
            state[row + 4 * column] = original[row + 4 * from];
        }
    }
}

void MixColumns(Block& state, bool inverse)
{
    const uint8_t factors[4] = {
        static_cast<uint8_t>(inverse ? 0x0E : 0x02), static_cast<uint8_t>(inverse ? 0x0B : 0x03),
        static_cast<uint8_t>(inverse ? 0x0D : 0x01), static_cast<uint8_t>(inverse ? 0x09 : 0x01)};
    for (size_t column = 0; column < 4; ++column)
    {
        uint8_t* bytes = &state[4 * column];
        const uint8_t original[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
        for (size_t row = 0; row < 4; ++row)
        {
            uint8_t mixed = 0;
            for (size_t k = 0; k < 4; ++k)
            {
                mixed ^= Multiply(original[(row + k) % 4], factors[k]);
            }
            bytes[row] = mixed;
        }
    }
}

Block LoadBlock(const uint8_t* bytes)
{
    Block block;
    std::copy(bytes, bytes + block.size(), block.begin());
    return block;
}

// One block through the cipher or, with inverse set, through the equivalent inverse cipher: both
// run the same rounds, each with its own round keys and the inverse steps.
void TransformBlock(const uint8_t* in, uint8_t* out, std::span<const Block> roundKeys, bool inverse)
{
    Block state = LoadBlock(in);
    AddRoundKey(state, roundKeys[0]);
    const size_t rounds = roundKeys.size() - 1;
    for (size_t round = 1; round <= rounds; ++round)
    {
        SubBytes(state, inverse ? kInverseSBox : kSBox);
        ShiftRows(state, inverse);
        if (round != rounds)
        {
            MixColumns(state, inverse);
        }
        AddRoundKey(state, roundKeys[round]);
    }
    std::copy(state.begin(), state.end(), out);
}
} // namespace

void CRijndael::MakeKey(const uint8_t* key, const Block& chainBlock)
{
    if (key == nullptr)
    {
        throw std::runtime_error("Empty key");
    }
    // Key expansion: the first round key is the key; each following word is the word before it,
    // every fourth one rotated, substituted and combined with the round constant, XORed with the
    // word one key length back.
    std::copy(key, key + kBlockSize, m_encryptionKeys[0].begin());
    uint8_t roundConstant = 0x01;
    for (size_t round = 1; round <= kRounds; ++round)
    {
        const Block& previous = m_encryptionKeys[round - 1];
        Block& next = m_encryptionKeys[round];
        const uint8_t* last = &previous[4 * (kWordsPerKey - 1)];
        const uint8_t temp[4] = {static_cast<uint8_t>(kSBox[last[1]] ^ roundConstant), kSBox[last[2]],
                                 kSBox[last[3]], kSBox[last[0]]};
        for (size_t i = 0; i < 4; ++i)
        {
            next[i] = previous[i] ^ temp[i];
        }
        for (size_t i = 4; i < kBlockSize; ++i)
        {
            next[i] = previous[i] ^ next[i - 4];
        }
        roundConstant = Times2(roundConstant);
    }
    // The equivalent inverse cipher uses the round keys in reverse order, InvMixColumns applied
    // to all but the first and the last.
    for (size_t round = 0; round <= kRounds; ++round)
    {
        m_decryptionKeys[round] = m_encryptionKeys[kRounds - round];
        if (round != 0 && round != kRounds)
        {
            MixColumns(m_decryptionKeys[round], true);
        }
    }
    m_chain = chainBlock;
    m_initialized = true;
}

void CRijndael::EncryptBlock(const uint8_t* in, uint8_t* out) const
{
    CheckInitialized();
    TransformBlock(in, out, m_encryptionKeys, false);
}

void CRijndael::DecryptBlock(const uint8_t* in, uint8_t* out) const
{
    CheckInitialized();
    TransformBlock(in, out, m_decryptionKeys, true);
}

void CRijndael::Encrypt(const uint8_t* in, uint8_t* out, size_t size)
{
    CheckInitialized();
    CheckBufferSize(size);
    for (size_t offset = 0; offset < size; offset += kBlockSize)
    {
        Block block = LoadBlock(in + offset);
        AddRoundKey(block, m_chain);
        EncryptBlock(block.data(), out + offset);
        m_chain = LoadBlock(out + offset);
    }
}

void CRijndael::Decrypt(const uint8_t* in, uint8_t* out, size_t size)
{
    CheckInitialized();
    CheckBufferSize(size);
    for (size_t offset = 0; offset < size; offset += kBlockSize)
    {
        const Block cipherBlock = LoadBlock(in + offset);
        Block block;
        DecryptBlock(cipherBlock.data(), block.data());
        AddRoundKey(block, m_chain);
        std::copy(block.begin(), block.end(), out + offset);
        m_chain = cipherBlock;
    }
}

void CRijndael::CheckInitialized() const
{
    if (!m_initialized)
    {
        throw std::runtime_error("Object not Initialized");
    }
}

void CRijndael::CheckBufferSize(size_t size)
{
    if (size == 0 || size % kBlockSize != 0)
    {
        throw std::runtime_error("Data not multiple of Block Size");
    }
}
