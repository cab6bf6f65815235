#include "core/command/ValueBytes.h"

void CValueBytes::SwapWith(std::vector<uint8_t>& bytes)
{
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
