/*
 * Checks an AES-128 cipher object against published vectors, first block by block and then
 * chained. MakeKey must come before any other call; it takes the key and the starting chain block.
 * Encrypt and Decrypt then move that chain along, so an object's result depends on the calls made
 * since it was last keyed. The last test covers the errors, which arrive as runtime errors with
 * fixed messages.
 */
#include "core/crypto/Rijndael.h"
#include "tests/core/crypto/HexBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// A shorter input leaves the rest of the block zero. The copy has no bound of its own, so the
// input may not be longer than a block.
CRijndael::Block ToBlock(const std::vector<uint8_t>& bytes)
{
    CRijndael::Block block{};
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

// The CBC-AES128 example of NIST SP 800-38A, F.2.1 and F.2.2.
const std::vector<uint8_t> kCbcKey = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
const std::vector<uint8_t> kCbcIv = FromHex("000102030405060708090a0b0c0d0e0f");
// Neighbouring literals join into one text: four blocks of 16 bytes, 64 in all. The ciphertext
// below has the same layout.
const std::vector<uint8_t> kCbcPlaintext = FromHex(
    "6bc1bee22e409f96e93d7e117393172a" "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef" "f69f2445df4f9b17ad2b417be66c3710");
const std::vector<uint8_t> kCbcCiphertext = FromHex(
    "7649abac8119b246cee98e9b12e9197d" "5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e22229516" "3ff1caa1681fac09120eca307586e1a7");

// Fails when nothing is thrown or when the message differs. An exception that is not a runtime
// error is not caught here and passes on to the test framework.
void ExpectRuntimeError(const std::function<void()>& action, const std::string& message)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception, expected \"" << message << "\"";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ(std::string(error.what()), message);
    }
}
} // namespace

TEST(Rijndael, EnciphersAndDeciphersTheFips197Example)
{
    const std::vector<uint8_t> key = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::vector<uint8_t> plaintext = FromHex("00112233445566778899aabbccddeeff");
    CRijndael cipher;
    cipher.MakeKey(key.data(), CRijndael::Block{});

    std::vector<uint8_t> ciphertext(16);
    cipher.EncryptBlock(plaintext.data(), ciphertext.data());
    EXPECT_EQ(ToHex(ciphertext), "69c4e0d86a7b0430d8cdb78070b4c55a");

    std::vector<uint8_t> decrypted(16);
    cipher.DecryptBlock(ciphertext.data(), decrypted.data());
    EXPECT_EQ(decrypted, plaintext);

    // With a zero chain, CBC over one block is the block cipher itself.
    std::vector<uint8_t> chained(16);
    cipher.Encrypt(plaintext.data(), chained.data(), chained.size());
    EXPECT_EQ(chained, ciphertext);
}

TEST(Rijndael, ChainsBlocksAsTheNistCbcExample)
{
    CRijndael encipher;
    encipher.MakeKey(kCbcKey.data(), ToBlock(kCbcIv));
    std::vector<uint8_t> ciphertext(kCbcPlaintext.size());
    // In two calls: the chain carries on from the first to the second.
    encipher.Encrypt(kCbcPlaintext.data(), ciphertext.data(), 16);
    // These three blocks come out right only if the chain now holds the first ciphertext block.
    encipher.Encrypt(kCbcPlaintext.data() + 16, ciphertext.data() + 16, 48);
    EXPECT_EQ(ciphertext, kCbcCiphertext);

    // Deciphering needs the initial chain block again, and the first object's chain has already
    // moved on, so a second one is keyed.
    CRijndael decipher;
    decipher.MakeKey(kCbcKey.data(), ToBlock(kCbcIv));
    std::vector<uint8_t> plaintext(kCbcCiphertext.size());
    decipher.Decrypt(kCbcCiphertext.data(), plaintext.data(), plaintext.size());
    EXPECT_EQ(plaintext, kCbcPlaintext);

    // Keying again starts the chain afresh.
    decipher.MakeKey(kCbcKey.data(), ToBlock(kCbcIv));
    decipher.Decrypt(kCbcCiphertext.data(), plaintext.data(), 32);
    // The second half needs ciphertext block two as its chain, which the call before must have
    // kept.
    decipher.Decrypt(kCbcCiphertext.data() + 32, plaintext.data() + 32, 32);
    EXPECT_EQ(plaintext, kCbcPlaintext);
}

TEST(Rijndael, ThrowsForMissingKeysUnkeyedUseAndPartialBlocks)
{
    std::vector<uint8_t> in(32, 0x5A);
    std::vector<uint8_t> out(32, 0);
    CRijndael unkeyed;
    // A refused key leaves the object unkeyed, so the four calls after it still report that.
    ExpectRuntimeError([&] { unkeyed.MakeKey(nullptr, CRijndael::Block{}); }, "Empty key");
    ExpectRuntimeError([&] { unkeyed.EncryptBlock(in.data(), out.data()); }, "Object not Initialized");
    ExpectRuntimeError([&] { unkeyed.DecryptBlock(in.data(), out.data()); }, "Object not Initialized");
    ExpectRuntimeError([&] { unkeyed.Encrypt(in.data(), out.data(), 16); }, "Object not Initialized");
    ExpectRuntimeError([&] { unkeyed.Decrypt(in.data(), out.data(), 16); }, "Object not Initialized");

    CRijndael keyed;
    keyed.MakeKey(kCbcKey.data(), CRijndael::Block{});
    // Zero is refused too, although it is a multiple of 16. With 17 and 31 a whole block is
    // available, but it isn't processed either.
    for (size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{17}, size_t{31}})
    {
        SCOPED_TRACE(size);
        ExpectRuntimeError([&] { keyed.Encrypt(in.data(), out.data(), size); }, "Data not multiple of Block Size");
        ExpectRuntimeError([&] { keyed.Decrypt(in.data(), out.data(), size); }, "Data not multiple of Block Size");
    }
    // The output is still all zero: the size is checked before anything is written.
    EXPECT_EQ(out, std::vector<uint8_t>(32, 0));
}
