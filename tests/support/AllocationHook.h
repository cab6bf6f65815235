// Lets a test program watch every heap allocation it makes: under a sanitizer through the
// runtime's allocation hook, otherwise through the program's replaced operator new, which can then
// also refuse a request. The support library brings this file only into the programs that set an
// observer.
#pragma once

#include <cstddef>

namespace AllocationHook
{
// Called with the size of each allocation of any thread; false refuses it with std::bad_alloc
// where operator new is replaced (a sanitizer's hook only watches).
using Observer = bool (*)(size_t size);

// Starts handing every allocation to the observer; answers true so that it can set a constant.
bool SetObserver(Observer observer);
}
