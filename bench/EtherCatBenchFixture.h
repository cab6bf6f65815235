// What the EtherCAT benchmarks share: a settings store and the lock files in a temporary folder
// (the store admits the adapter "lo") and the simulator's EtherCAT transport on the loopback broadcast (CEtherCatBenchFixture),
// and the raw client's UDP sockets (CEtherCatRawSocket): frames go to 127.255.255.255:34980 and
// answers come to 127.0.0.1:34980, where the raw client waits in the kernel for them (as the
// library does) instead of spinning. Only one socket can be bound to 127.0.0.1:34980, so a side
// opens its port before its block and closes it after.
#pragma once

#include "bench/InterleavedBlocks.h"
#include "core/settings/SettingsKey.h"
#include "drivers/handles/NetworkAdapters.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/support/LoopbackUdpLock.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace bench
{
constexpr uint16_t kEtherCatPort = 34980;
constexpr int kEtherCatAnswerTimeoutMs = 2000;

// Wall microseconds for the deadlines of the loops (Now() reads the thread's CPU clock too, a
// system call, which a deadline does not need).
inline double WallNow()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The temporary settings store and the simulator, for the life of the object.
class CEtherCatBenchFixture
{
public:
    // Starts the simulator with its EtherCAT transport and the further arguments; false (said on
    // stderr) when the store or the simulator cannot be set up.
    bool Start(const std::vector<std::string>& arguments)
    {
        // The ports are the tests' too, in any program of the machine: they take turns.
        if (!m_lock.IsLocked())
        {
            std::fprintf(stderr, "cannot take the lock %s\n", CLoopbackUdpLock::kPath);
            return false;
        }
        m_root = (std::filesystem::temp_directory_path() / "zelto-bench-XXXXXX").string();
        if (mkdtemp(m_root.data()) == nullptr)
        {
            m_root.clear();
            return false;
        }
        setenv("ZELTO_REGISTRY_ROOT", (m_root + "/registry").c_str(), 1);
        // The machine-wide lock files go there too: another process of the library on the machine
        // would make an open wait for its device listing, which is not the open's own cost.
        setenv("XDG_RUNTIME_DIR", m_root.c_str(), 1);
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true);
        std::vector<std::string> all = {"--ethercat-udp:127.255.255.255"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::string bound;
        if (key == nullptr ||
            !key->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0') ||
            !m_simulator.Start(all) || !m_simulator.ReadLine(bound, 5000))
        {
            std::fprintf(stderr, "cannot start the simulator: %s\n", m_simulator.GetErrorOutput().c_str());
            return false;
        }
        m_started = true;
        return true;
    }

    ~CEtherCatBenchFixture()
    {
        if (m_started)
        {
            int simulatorExit = 0;
            m_simulator.Stop(SIGTERM, 5000, simulatorExit);
        }
        if (!m_root.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_root, ignored);
        }
    }

    CSimulatorProcess& GetSimulator() { return m_simulator; }

private:
    CLoopbackUdpLock m_lock;
    std::string m_root;
    CSimulatorProcess m_simulator;
    bool m_started = false;
};

// The raw client's send and receive sockets.
class CEtherCatRawSocket
{
public:
    bool Open()
    {
        m_send = Bind(0);
        m_receive = m_send >= 0 ? Bind(kEtherCatPort) : -1;
        const int on = 1;
        return m_receive >= 0 && setsockopt(m_send, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
    }

    void Close()
    {
        for (int* fd : {&m_send, &m_receive})
        {
            if (*fd >= 0)
            {
                close(*fd);
                *fd = -1;
            }
        }
    }

    bool Send(const std::vector<uint8_t>& datagram) const
    {
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(kEtherCatPort);
        target.sin_addr.s_addr = htonl(0x7FFFFFFF);
        return sendto(m_send, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                      sizeof(target)) == static_cast<ssize_t>(datagram.size());
    }

    // The next datagram into answer, waiting for it until the deadline (WallNow()); its
    // length, or -1 when none came.
    ssize_t Receive(uint8_t* answer, size_t size, double deadline) const
    {
        for (double left = deadline - WallNow(); left > 0; left = deadline - WallNow())
        {
            pollfd readable = {m_receive, POLLIN, 0};
            if (poll(&readable, 1, static_cast<int>(left / 1000) + 1) > 0)
            {
                const ssize_t length = recv(m_receive, answer, size, MSG_DONTWAIT);
                if (length > 0)
                {
                    return length;
                }
            }
        }
        return -1;
    }

private:
    static int Bind(uint16_t port)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
        {
            close(fd);
            return -1;
        }
        return fd;
    }

    int m_send = -1;
    int m_receive = -1;
};

// Opens the side, times one block of calls and closes it.
template <class TClient, class TCall>
bool TimeSide(TClient& client, int calls, TCall call, STimes& perCall)
{
    if (!client.Open())
    {
        return false;
    }
    const bool ok = TimeBlock(calls, [&] { return call(client); }, perCall);
    client.Close();
    return ok;
}

// Runs one side alone for calls calls (open before, close after), so that `strace -c -f` counts
// the system calls per call of that side; prints what ran.
template <class TClient, class TCall>
int RunOneSide(const char* side, const char* name, TClient& client, int calls, TCall call)
{
    if (!client.Open())
    {
        std::fprintf(stderr, "%s: cannot open\n", side);
        return 1;
    }
    int failures = 0;
    for (int i = 0; i < calls; ++i)
    {
        failures += call(client) ? 0 : 1;
    }
    client.Close();
    std::printf("%s only: %d calls of %s (%d failed)\n", side, calls, name, failures);
    return failures == 0 ? 0 : 1;
}
}
