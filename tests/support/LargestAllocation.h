// Watches the sizes the test program allocates: the largest request since Watch. Under
// AddressSanitizer through its allocation hook, otherwise through the replaced operator new, which
// then also refuses (std::bad_alloc) requests above the limit given, so that a layer that sizes a
// buffer by a host's count fails at once instead of taking gigabytes.
#pragma once

#include <cstddef>

namespace LargestAllocation
{
// Forgets the largest request and starts watching.
void Watch(size_t limit);
// Stops watching; answers the largest request since Watch.
size_t Stop();
}
