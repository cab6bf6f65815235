// The library as the benchmarks load it: with dlopen, so that the calls go through the exports of
// the shared library; TARVEX_BENCH_LIBRARY names another build of it. Null, with the loader's
// reason on standard error, when it cannot be loaded.
#pragma once

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

inline void* OpenTarvexLibrary()
{
    const char* path = std::getenv("TARVEX_BENCH_LIBRARY");
    void* library = ::dlopen(path != nullptr && *path != '\0' ? path : TARVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf(stderr, "%s\n", ::dlerror());
    }
    return library;
}
