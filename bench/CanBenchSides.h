// What the two CAN benchmarks share: a side (the library's or the raw hub client's) timed over one
// block between its open and its close, the same side run alone for --library-only or --raw-only
// (so that `strace -c -f` counts the system calls of its calls), and the raw client's wait for the
// answer, which does the CAN filter itself: frames of other identifiers are passed over.
#pragma once

#include "bench/InterleavedBlocks.h"
#include "simulator/launcher/CanHubRawClient.h"

#include <cstdint>
#include <cstdio>

namespace bench
{
// A side has Open(), Call() and Close().
template <class TSide>
bool TimeSide(TSide& side, int calls, STimes& perCall)
{
    if (!side.Open())
    {
        return false;
    }
    const bool ok = TimeBlock(calls, [&] { return side.Call(); }, perCall);
    side.Close();
    return ok;
}

// The side's calls alone, between one open and one close; 0 when every call succeeded.
template <class TSide>
int RunSideAlone(const char* name, TSide& side, int calls)
{
    if (!side.Open())
    {
        std::fprintf(stderr, "%s: the open failed\n", name);
        return 1;
    }
    int failures = 0;
    for (int call = 0; call < calls; ++call)
    {
        failures += side.Call() ? 0 : 1;
    }
    side.Close();
    std::printf("%s: %d calls, %d failed\n", name, calls, failures);
    return failures == 0 ? 0 : 1;
}

// Sends the request and takes the frames that come until one has the answer's identifier.
inline bool ExchangeOnHub(CCanHubRawClient& client, const CCanHubRawClient::SFrame& request, uint32_t answerIdentifier,
                          int timeoutMilliseconds, CCanHubRawClient::SFrame& answer)
{
    if (!client.Send(request))
    {
        return false;
    }
    while (client.Receive(timeoutMilliseconds, answer))
    {
        if (answer.identifier == answerIdentifier)
        {
            return true;
        }
    }
    return false;
}
} // namespace bench
