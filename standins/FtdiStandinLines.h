// The lines behind the open devices of the stand-in bridge library: the simulator's USB socket,
// or a script that plays the device's answers and silence and records every call (README.md).
#pragma once

#include "drivers/handles/Ftd2xxApi.h"

#include <cstdint>
#include <deque>
#include <fstream>
#include <string>

class CFtdiStandinLine
{
public:
    virtual ~CFtdiStandinLine() = default;

    virtual Ftd2xx::Status Write(const uint8_t* bytes, uint32_t count, uint32_t* written) = 0;
    virtual Ftd2xx::Status Read(uint8_t* buffer, uint32_t count, uint32_t* read) = 0;
    // Bytes waiting to be read.
    virtual uint32_t GetReceiveQueue() = 0;
    // Notes one call on the device (the scripted line keeps the record).
    virtual void Record(const std::string& call);
    // Whether Record keeps anything, so that the calls made on every transfer build their text
    // only for a line that keeps it.
    virtual bool KeepsRecord() const { return false; }

    void SetReadTimeout(uint32_t milliseconds) { m_readTimeout = milliseconds; }

protected:
    uint32_t m_readTimeout = 0;
};

class CFtdiStandinSocketLine : public CFtdiStandinLine
{
public:
    ~CFtdiStandinSocketLine() override;

    // Connects to the simulator's socket.
    bool Connect(const std::string& path);

    Ftd2xx::Status Write(const uint8_t* bytes, uint32_t count, uint32_t* written) override;
    // Waits at most the read time-out for the count and delivers what came. Like the bridge's
    // driver, the line keeps a receive queue: one receive takes all that has arrived, and the
    // reads after it are served from the queue.
    Ftd2xx::Status Read(uint8_t* buffer, uint32_t count, uint32_t* read) override;
    // The bytes queued and those still in the socket.
    uint32_t GetReceiveQueue() override;

private:
    int m_fd = -1;
    uint8_t m_queue[4096] = {};
    size_t m_queueStart = 0;
    size_t m_queueEnd = 0;
};

class CFtdiStandinScriptedLine : public CFtdiStandinLine
{
public:
    // Reads the script and starts the record "<path>.calls".
    bool Load(const std::string& path);

    Ftd2xx::Status Write(const uint8_t* bytes, uint32_t count, uint32_t* written) override;
    Ftd2xx::Status Read(uint8_t* buffer, uint32_t count, uint32_t* read) override;
    uint32_t GetReceiveQueue() override;
    void Record(const std::string& call) override;
    bool KeepsRecord() const override { return true; }

private:
    // A read step: bytes (empty for one read of silence).
    std::deque<std::deque<uint8_t>> m_reads;
    // Writes still to fail, one per "write fail" step.
    std::deque<bool> m_writes;
    // Receive queues to report in place of the count of the read steps, one per "status" step.
    std::deque<uint32_t> m_statuses;
    std::ofstream m_calls;
};
