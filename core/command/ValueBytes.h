// CValueBytes: the value bytes of one command parameter. A value of up to kInlineSize bytes
// (every fixed-size type of one element) stays inside the object; a longer one, and every value
// that SwapWith hands over, lives in a vector that keeps its capacity from then on, so that a
// command run again refills the same storage.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class CValueBytes
{
public:
    static constexpr uint32_t kInlineSize = 8;

    uint32_t Size() const { return m_onHeap ? static_cast<uint32_t>(m_heap.size()) : m_inlineSize; }
    bool IsEmpty() const { return Size() == 0; }
    uint8_t* Data() { return m_onHeap ? m_heap.data() : m_inline; }
    const uint8_t* Data() const { return m_onHeap ? m_heap.data() : m_inline; }

    // size zero bytes.
    void AssignZeros(uint32_t size)
    {
        Resize(size);
        if (size != 0)
        {
            std::memset(Data(), 0, size);
        }
    }
    // A copy of the bytes (size 0: empty, bytes may be null then).
    void Assign(const uint8_t* bytes, uint32_t size)
    {
        if (!m_onHeap && size <= kInlineSize)
        {
            m_inlineSize = size;
            if (size != 0)
            {
                std::memmove(m_inline, bytes, size);
            }
            return;
        }
        AssignOnHeap(bytes, size);
    }
    void Clear() { Resize(0); }
    // Exchanges the value with the bytes; the value lives in the vector afterwards.
    void SwapWith(std::vector<uint8_t>& bytes);

private:
    // The new size with unspecified contents.
    void Resize(uint32_t size)
    {
        if (!m_onHeap && size <= kInlineSize)
        {
            m_inlineSize = size;
            return;
        }
        MoveToHeap();
        m_heap.resize(size);
    }
    void MoveToHeap();
    // Assign for a value that lives in the vector: one pass over the bytes.
    void AssignOnHeap(const uint8_t* bytes, uint32_t size);

    std::vector<uint8_t> m_heap;
    uint32_t m_inlineSize = 0;
    bool m_onHeap = false;
    uint8_t m_inline[kInlineSize] = {};
};
