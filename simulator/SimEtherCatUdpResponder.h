// The simulator's EtherCAT transport: UDP on port 34980 of a network adapter. It binds the
// adapter's directed broadcast address (where the host's frames go), answers each datagram to its
// sender's address on port 34980 and can keep what it received in a pcap file. With a slave, the
// slave processes each frame (faults by frame number: an answer lost after the slave acted, a late
// answer, a frame that no slave processes, a slave gone from a frame on); without one, the working
// counter of every datagram is incremented.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimEtherCatSlave.h"
#include "simulator/SimFaultPlan.h"
#include "simulator/SimPcapWriter.h"

#include <cstdint>
#include <vector>

class CSimEtherCatUdpResponder
{
public:
    static constexpr uint16_t kPort = 34980;
    // The largest datagram taken; longer ones are dropped.
    static constexpr size_t kMaxDatagram = 1472;

    CSimEtherCatUdpResponder() = default;
    CSimEtherCatUdpResponder(const CSimEtherCatUdpResponder&) = delete;
    CSimEtherCatUdpResponder& operator=(const CSimEtherCatUdpResponder&) = delete;
    ~CSimEtherCatUdpResponder();

    // Binds the IPv4 address (dotted text) on port 34980; with a capture path, opens the capture.
    bool Open(const CStdStr& address, const CStdStr& capturePath, CStdStr& error);
    // Answers datagrams until the stop descriptor becomes readable; false when the socket failed.
    bool Run(int stopFd);
    // The slave that answers the frames, and the faults of the frames; both outlive the responder.
    void SetSlave(CSimEtherCatSlave* slave, const CSimFaultPlan* faults);

    // Walks the EtherCAT datagrams after the 2-byte frame header and adds 1 to each one's working
    // counter; bytes that do not form a whole datagram stay as they are.
    static void IncrementWorkingCounters(std::vector<uint8_t>& frame);

private:
    bool AnswerOne();

    // The slave's answer to a frame (frame header and datagrams); false when none goes back.
    bool AnswerWithSlave(std::vector<uint8_t>& frame);

    int m_socket = -1;
    uint32_t m_address = 0;
    CSimEtherCatSlave* m_slave = nullptr;
    const CSimFaultPlan* m_faults = nullptr;
    uint32_t m_frameNumber = 0;
    // The slave has gone: no frame is processed or answered any more.
    bool m_silent = false;
    CSimPcapWriter m_capture;
};
