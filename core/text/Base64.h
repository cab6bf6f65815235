// Base64 of the standard alphabet (RFC 4648) with '=' fill and no line breaks: the text form of
// raw parameter bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes 4 * ceil(count / 3) characters and a NUL; false when the buffer is smaller than that.
bool Base64Encode(const uint8_t* bytes, size_t count, char* buffer, size_t bufferSize);
// The bytes of one group of four characters: 3 minus the trailing '=' characters, 0 when a
// character is foreign or an '=' is followed by another character.
int Base64DecodeQuad(const char quad[4], uint8_t bytes[3]);
// Decodes up to the first group that gives fewer than 3 bytes, skipping foreign characters; the
// number of bytes, or -1 when the buffer is too small.
int Base64Decode(const char* text, uint8_t* buffer, size_t bufferSize);
