// TARVEX_SANITIZER_ALLOCATOR is 1 when the program allocates through a sanitizer's allocator
// (AddressSanitizer or ThreadSanitizer), whichever compiler built it: its allocation functions
// are the runtime's then, and the runtime's allocator interface counts and hooks allocations.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVEX_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARVEX_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef TARVEX_SANITIZER_ALLOCATOR
#define TARVEX_SANITIZER_ALLOCATOR 0
#endif
