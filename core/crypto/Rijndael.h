// CRijndael: the AES-128 block cipher with cipher-block chaining over whole buffers. Errors
// (no key, not keyed yet, a size that is not a whole number of blocks) are thrown as
// std::runtime_error carrying the message text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CRijndael
{
public:
    static constexpr size_t kBlockSize = 16;
    using Block = std::array<uint8_t, kBlockSize>;

    CRijndael() = default;
    virtual ~CRijndael() = default;

    // Expands the 16-byte key into the round keys of the cipher and of the equivalent inverse
    // cipher and starts the chain with chainBlock. Throws "Empty key" for a null key.
    void MakeKey(const uint8_t* key, const Block& chainBlock);

    // One block each way; throw "Object not Initialized" before MakeKey.
    void EncryptBlock(const uint8_t* in, uint8_t* out) const;
    void DecryptBlock(const uint8_t* in, uint8_t* out) const;

    // CBC over size bytes from in to out, both size bytes long; the chain carries on from one
    // call to the next. Throw "Object not Initialized" before MakeKey
    // and "Data not multiple of Block Size" for a size of 0 or one that is not a multiple of 16.
    void Encrypt(const uint8_t* in, uint8_t* out, size_t size);
    void Decrypt(const uint8_t* in, uint8_t* out, size_t size);

private:
    static constexpr int kRounds = 10;
    using RoundKeys = std::array<Block, kRounds + 1>;

    void CheckInitialized() const;
    static void CheckBufferSize(size_t size);

    bool m_initialized = false;
    RoundKeys m_encryptionKeys{};
    // Round keys of the equivalent inverse cipher, in the order in which decryption uses them.
    RoundKeys m_decryptionKeys{};
    Block m_chain{};
};
