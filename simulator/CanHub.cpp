// The simulated CAN bus as a program (README.md): CanHub [--port:<n>] [--pcap:<file>]. It prints
// 127.0.0.1:<port> on standard output (one line, flushed) once it listens and relays frames until
// SIGTERM or SIGINT.
#include "simulator/SimCanHub.h"
#include "simulator/SimParentDeath.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// The signal handler and the hub's Run share nothing but this flag. The handler only stores to it,
// because a signal handler may do little else safely.
std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop.store(true);
}

// Hands back what follows the prefix, so "--port:5000" gives "5000". On a mismatch value stays as
// it was and main can try the next option.
bool TakeValue(const std::string& argument, const char* option, std::string& value)
{
    const std::string prefix(option);
    if (argument.compare(0, prefix.size(), prefix) != 0)
    {
        return false;
    }
    value = argument.substr(prefix.size());
    return true;
}
}

int main(int argc, char** argv)
{
    unsigned long port = 0;
    std::string capture;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument(argv[i]);
        std::string value;
        if (TakeValue(argument, "--port:", value))
        {
            char* end = nullptr;
            port = std::strtoul(value.c_str(), &end, 10);
            // strtoul stops at the first character it cannot use, so "12x" leaves end at the 'x'
            // and is refused. An empty value leaves end at the terminator and needs its own test.
            if (value.empty() || *end != '\0' || port > 65535)
            {
                std::fprintf(stderr, "CanHub: bad port %s\n", value.c_str());
                return 2;
            }
        }
        else if (!TakeValue(argument, "--pcap:", capture))
        {
            std::fprintf(stderr, "CanHub: unknown option %s\n", argument.c_str());
            return 2;
        }
    }
    // The handlers must be in place before Follow can bring a SIGTERM, whose default action would
    // end the process at once.
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    if (!SimParentDeath::Follow(SIGTERM))
    {
        return 0;
    }
    CSimCanHub hub;
    std::string error;
    if (!hub.Start(static_cast<uint16_t>(port), capture, error))
    {
        std::fprintf(stderr, "CanHub: %s\n", error.c_str());
        return 1;
    }
    std::printf("127.0.0.1:%u\n", static_cast<unsigned>(hub.GetPort()));
    // Standard output into a pipe is buffered, so without the flush a starter would wait for the
    // address while Run blocks.
    std::fflush(stdout);
    hub.Run(g_stop);
    return 0;
}
