// What the code-file tests share: the text dump of a loaded code file (the same text the
// independent writer and reader, tests/data/code/code_files.py, prints), that script run with a
// bounded wait, and files in and out of memory.
#pragma once

#include "firmware/code/VbnFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace codefiletest
{
// The AES key of the fixtures.
extern const std::vector<uint8_t> kKey;

std::string Dump(const CVbnFile& file, const std::string& indent = "");
// Runs the script with the arguments; its standard output, or nothing when it failed.
bool RunScript(const std::vector<std::string>& arguments, std::string& output);
bool HaveScript();

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadText(const std::string& path);
// Loads the bytes through a memory file.
bool LoadBytes(CVbnFile& file, const std::vector<uint8_t>& bytes, bool decrypt = false);
// Saves into a memory file; the bytes, empty when the save failed.
std::vector<uint8_t> SaveBytes(CVbnFile& file, bool encrypt, bool* saved = nullptr);
std::string Hex(const uint8_t* data, size_t size);
std::vector<uint8_t> FromHex(const std::string& hex);

// Builders of container files for the cases the independent writer has no fixture for.
using Bytes = std::vector<uint8_t>;
void Put(Bytes& bytes, uint64_t value, int size);
// The image CRC-16 over word runs (an odd last byte of a run is not covered).
uint32_t Crc16(const std::vector<Bytes>& runs);
// A NIOS record: target address and data.
struct SNiosRecord
{
    uint32_t address;
    Bytes data;
};
Bytes NiosPayload(const std::vector<SNiosRecord>& records);
uint32_t NiosCrc(const std::vector<SNiosRecord>& records);
// A 56-byte sub-image header and the payload; the CRC of the payload unless one is given.
Bytes SubImage(const char* magic, uint32_t address, uint32_t id, const Bytes& payload, uint32_t crc);
Bytes FpgaImage(uint32_t address, uint32_t id, const Bytes& data);
Bytes NiosImage(uint32_t address, uint32_t id, const std::vector<SNiosRecord>& records);
Bytes VbnImage(const char* magic, uint32_t address, uint32_t id, const Bytes& nested);
Bytes Container(const std::vector<Bytes>& images, uint32_t count);
Bytes Container(const std::vector<Bytes>& images);
// A type-2 single image of one record.
Bytes SingleImage(uint32_t address, const Bytes& data);
Bytes Pattern(size_t count, uint8_t seed);
} // namespace codefiletest
