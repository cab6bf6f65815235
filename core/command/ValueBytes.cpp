/*
 * Holds the paths of the value that move it into the vector or refill it there.
 */
#include "core/command/ValueBytes.h"

#include <functional>

void CValueBytes::SwapWith(std::vector<uint8_t>& bytes)
{
    // An inline value has to be in the vector first, or the swap would hand out an empty one.
    MoveToHeap();
    m_heap.swap(bytes);
}

void CValueBytes::MoveToHeap()
{
    if (!m_onHeap)
    {
        m_heap.assign(m_inline, m_inline + m_inlineSize);
        m_inlineSize = 0;
        m_onHeap = true;
    }
}

void CValueBytes::AssignOnHeap(const uint8_t* bytes, uint32_t size)
{
    MoveToHeap();
    const std::less<const uint8_t*> before;
    // std::less orders pointers into different arrays too, where a plain comparison promises
    // nothing.
    const bool ownBytes = size != 0 && !m_heap.empty() && !before(bytes, m_heap.data()) &&
                          before(bytes, m_heap.data() + m_heap.size());
    if (ownBytes)
    {
        // Bytes of the value itself: the vector cannot take them from its own storage.
        m_heap.resize(size);
        std::memmove(m_heap.data(), bytes, size);
        return;
    }
    m_heap.assign(bytes, bytes + size);
}
