/* The checks of the C hosts: CHECK counts a failed condition and prints one line for it. */
#pragma once

#include <stdio.h>

/* Being static in a header, the counter is separate for each source file that includes it, so
   checks spread over several files would not add up; main derives its exit code from its own
   file's copy. */
static int g_failures = 0;

/* The condition is evaluated once, so it may contain the call under test, and the message
   arguments are evaluated only after it fails, so they show the error code that call wrote. A
   failure does not stop the host, so callers test a handle themselves before using it. */
#define CHECK(condition, ...)                                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
        {                                                                                                              \
            ++g_failures;                                                                                              \
            fprintf(stdout, "line %d: %s: ", __LINE__, #condition);                                                    \
            fprintf(stdout, __VA_ARGS__);                                                                              \
            fprintf(stdout, "\n");                                                                                     \
        }                                                                                                              \
    } while (0)
