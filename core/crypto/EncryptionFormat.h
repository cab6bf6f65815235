// The ciphers of firmware image data: CEncryptionFormat is the interface, with two AES-128 CBC
// formats behind it. CAes128EncryptionFormat uses an all-zero IV, so equal data always gives
// equal output; CAes128CbcEncryptionFormat puts a random block in front of the data and chains
// from a random IV, so its output is 16 bytes longer and differs on every call. Both fill the
// data with zero bytes to a whole number of blocks; deciphering gives the data followed by that
// filling, since the size before enciphering is not recorded.
#pragma once

#include <cstdint>
#include <vector>

class CEncryptionFormat
{
public:
    // The format borrows the 16-byte key; its owner keeps it alive as long as the format.
    explicit CEncryptionFormat(const uint8_t* key) : m_key(key) {}
    virtual ~CEncryptionFormat() = default;

    // The number of bytes that enciphering adds in front of the data.
    virtual uint32_t HeaderSize() const;
    // On success the new buffer is in output and true is the answer; on failure output is left
    // unchanged. The input is never changed.
    virtual bool Encrypt(const uint8_t* data, uint32_t size, std::vector<uint8_t>& output) const;
    virtual bool Decrypt(const uint8_t* data, uint32_t size, std::vector<uint8_t>& output) const;

protected:
    const uint8_t* m_key;
};

class CAes128EncryptionFormat : public CEncryptionFormat
{
public:
    using CEncryptionFormat::CEncryptionFormat;

    uint32_t HeaderSize() const override;
    bool Encrypt(const uint8_t* data, uint32_t size, std::vector<uint8_t>& output) const override;
    bool Decrypt(const uint8_t* data, uint32_t size, std::vector<uint8_t>& output) const override;
};

class CAes128CbcEncryptionFormat : public CEncryptionFormat
{
public:
    using CEncryptionFormat::CEncryptionFormat;

    uint32_t HeaderSize() const override;
    bool Encrypt(const uint8_t* data, uint32_t size, std::vector<uint8_t>& output) const override;
    // The first 16 bytes are the chain block of the rest; 16 bytes or fewer give false.
    bool Decrypt(const uint8_t* data, uint32_t size, std::vector<uint8_t>& output) const override;
};
