// The simulator's own CRC-16 of its frames (polynomial 0x1021, initial value 0, no reflection, no
// final XOR), over 16-bit little-endian words, each fed most significant bit first, or over bytes
// in their order. It is written apart from the library's, so that the two sides of the wire check
// each other.
#pragma once

#include <cstddef>
#include <cstdint>

uint16_t ComputeSimWordCrc16(const uint8_t* bytes, size_t wordCount);
uint16_t ComputeSimByteCrc16(const uint8_t* bytes, size_t count);
