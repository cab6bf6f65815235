// The input of a fuzz target taken a byte at a time, as the choices and damages of a run; 0 once
// it is used up, so that a run ends without damage.
#pragma once

#include <cstddef>
#include <cstdint>

class CFuzzInput
{
public:
    CFuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Next() { return m_position < m_size ? m_data[m_position++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};
