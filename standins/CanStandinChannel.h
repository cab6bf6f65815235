// One open channel of a stand-in CAN library: a client of the simulated CAN bus (the hub on
// 127.0.0.1 at the port that ZELTO_CAN_HUB names, README.md). It sends frames as hub records and
// keeps the frames the hub relays in a receive queue of bounded size. A hub that goes away, or that
// sends a record that does not fit, ends the connection: sends then fail and receives find nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SCanStandinFrame
{
    uint32_t identifier = 0;
    bool extended = false;
    bool remote = false;
    uint8_t dlc = 0;
    uint8_t data[8] = {};
};

class CCanStandinChannel
{
public:
    static constexpr size_t kMaxQueued = 4096;

    CCanStandinChannel() = default;
    CCanStandinChannel(const CCanStandinChannel&) = delete;
    CCanStandinChannel& operator=(const CCanStandinChannel&) = delete;
    ~CCanStandinChannel();

    // Connects to the hub; false without the variable or a hub.
    bool Connect();
    void Disconnect();
    bool IsConnected() const { return m_fd >= 0; }
    bool Send(const SCanStandinFrame& frame);
    // The next frame, waiting at most the time for one to come.
    bool Receive(uint32_t timeoutMilliseconds, SCanStandinFrame& frame);
    // Takes what the hub has relayed so far into the queue, without waiting; the number queued.
    size_t Poll();
    // Drops the first queued frame; false when none is queued.
    bool DropOne();

private:
    // Reads what waits (waiting at most the time for the first bytes) and queues whole records.
    void ReadWaiting(int timeoutMilliseconds);
    // Queues the whole records of the bytes; the bytes used. A record that does not fit ends the
    // connection.
    size_t QueueRecords(const uint8_t* bytes, size_t count);
    // The first queued frame out of the queue; false when none is queued.
    bool TakeFirst(SCanStandinFrame* frame);

    int m_fd = -1;
    std::vector<uint8_t> m_pending;
    // The receive queue: a ring of its whole size, made once, as an adapter's receive FIFO is, so
    // that queueing a frame allocates nothing; the first frame's place and the count queued.
    std::vector<SCanStandinFrame> m_queue = std::vector<SCanStandinFrame>(kMaxQueued);
    size_t m_first = 0;
    size_t m_queued = 0;
};
