// The lines between the simulator and the host: the descriptor to wait on, reading what arrived,
// writing an answer and hanging up. Descriptors are non-blocking; a write waits a bounded time for
// room, so that a host that stops reading cannot stall the simulator.
#pragma once

#include "core/text/StdStr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CSimTransport
{
public:
    enum class ERead
    {
        Data,
        Nothing,
        Closed
    };

    static constexpr int kWriteTimeoutMilliseconds = 1000;

    virtual ~CSimTransport() = default;

    // The descriptor to wait on for input; negative once the line has ended.
    virtual int GetPollFd() const = 0;
    // Called when that descriptor is readable: appends the bytes that arrived.
    virtual ERead Read(std::vector<uint8_t>& bytes) = 0;
    // False when the bytes could not all be written in time.
    virtual bool Write(const uint8_t* bytes, size_t count) = 0;
    // Ends the line once the host has taken what was written (a bounded wait), so that the host
    // sees the bytes and then the hang-up.
    virtual void HangUp() = 0;

protected:
    static ERead ReadFd(int fd, std::vector<uint8_t>& bytes);
    static bool WriteFd(int fd, const uint8_t* bytes, size_t count, bool isSocket);
    static bool SetNonBlocking(int fd);
    static void CloseFd(int& fd);
};

// A pseudo-terminal: the simulator holds the master side, the host opens the slave's path as its
// serial port. The simulator keeps a descriptor of the slave open itself, so that the line stays
// up while the host closes and reopens the port.
class CSimPtyTransport : public CSimTransport
{
public:
    ~CSimPtyTransport() override;

    // Creates the pseudo-terminal, its slave in raw mode.
    bool Open(CStdStr& error);
    const CStdStr& GetSlavePath() const { return m_slavePath; }

    int GetPollFd() const override { return m_master; }
    ERead Read(std::vector<uint8_t>& bytes) override;
    bool Write(const uint8_t* bytes, size_t count) override;
    void HangUp() override;

private:
    void Close();

    int m_master = -1;
    int m_slave = -1;
    CStdStr m_slavePath;
};

// The Linux form of the simulator's named pipe: a Unix-domain stream socket that serves the one
// host that connects. Once it has connected, the socket file is removed and no other host can
// connect; the simulator's work ends with that connection. While it listens, a lock file beside
// the socket ("<socket path>.lock", locked with flock) tells a live simulator from a socket file
// that a killed one left behind. A USB device behind the stand-in bridge library serves its hosts
// in turn instead: the socket stays, and after a host hangs up the next one that connects is
// served by the same device.
class CSimSocketTransport : public CSimTransport
{
public:
    ~CSimSocketTransport() override;

    // Before Listen: serve one host after another on the socket instead of the first only.
    void ServeHostsInTurn() { m_serveInTurn = true; }

    // Binds and listens at the path; a socket file left behind by a simulator that is gone is
    // replaced, the socket of a live one or any other file is not.
    bool Listen(const CStdStr& path, CStdStr& error);

    int GetPollFd() const override { return m_connection >= 0 ? m_connection : m_listener; }
    // While listening: takes the connection and answers Nothing.
    ERead Read(std::vector<uint8_t>& bytes) override;
    bool Write(const uint8_t* bytes, size_t count) override;
    void HangUp() override;

private:
    void StopListening();

    int m_listener = -1;
    int m_connection = -1;
    int m_lock = -1;
    bool m_serveInTurn = false;
    // The socket file and the lock file while they are this simulator's; empty once removed.
    CStdStr m_path;
    CStdStr m_lockPath;
};
