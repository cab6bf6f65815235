// The simulator's serving loop: waits on the line and on a stop descriptor, finds the request
// frames in the bytes that arrive, moves the device's time on and has the device answer each in
// turn, sends the answer frames, applying the faults planned for each request. After a reset of
// the device the line stays silent for the reset time: what arrives meanwhile is lost, as on a
// device that is starting up. Single-threaded; every wait is a poll.
#pragma once

#include "simulator/SimDevice.h"
#include "simulator/SimFaultPlan.h"
#include "simulator/SimSerialV2Commands.h"
#include "simulator/SimTransport.h"
#include "simulator/SimZeltoSerialV2Frame.h"

#include <cstdint>
#include <vector>

// The pace of the answers: a device that answers a request only after the latency, and a line
// that carries one byte of an answer per byte delay (milliseconds; 0 for neither).
struct SSimPacing
{
    uint32_t m_byteDelay = 0;
    uint32_t m_latency = 0;
};

class CSimServer
{
public:
    enum class EEnd
    {
        // The stop descriptor became readable.
        Stopped,
        // The host closed the line.
        LineClosed,
        // A planned fault cut the line.
        LineCut,
        // The device sent its chip into the boot loader (the request answered); the line is
        // the boot loader's now.
        BootLoader,
        // Waiting failed.
        Failed
    };

    // Without a reset time the device is back at once, as it always was.
    static constexpr uint32_t kDefaultResetMilliseconds = 0;

    CSimServer(CSimDevice& device, CSimSerialV2Commands& commands, const CSimFaultPlan& faults,
               uint32_t resetMilliseconds = kDefaultResetMilliseconds, SSimPacing pacing = SSimPacing());

    // The line has the chip's boot loader behind it (a pseudo-terminal): the device's request for
    // its boot loader ends the run. Elsewhere the request is not heard.
    void SetBootLoaderBehind() { m_bootLoaderBehind = true; }

    // Serves until the stop descriptor is readable, the line ends or the device asks for its
    // boot loader; what arrived after that request is dropped.
    EEnd Run(CSimTransport& transport, int stopFd);

private:
    // Handles one request; false when a fault cut the line.
    bool HandleRequest(CSimTransport& transport, const CSimZeltoSerialV2Request& request);
    // Sends the frame at the pace of the line, cutting the line after it when asked.
    bool Send(CSimTransport& transport, const std::vector<uint8_t>& frame, bool cutAfter);
    bool BootLoaderRequested() const;
    // After a reset of the device: the bytes not yet looked at are lost and the silence starts.
    void StartSilenceAfterReset();

    CSimDevice& m_device;
    CSimSerialV2Commands& m_commands;
    const CSimFaultPlan& m_faults;
    CSimZeltoSerialV2Receiver m_receiver;
    uint32_t m_requestCount;
    uint32_t m_resetMilliseconds;
    SSimPacing m_pacing;
    // The device's reset count last seen, and when the silence after the last reset ends.
    uint32_t m_resetCount;
    uint64_t m_silentUntil;
    // Bytes received and not yet looked at: they wait while a late answer is pending.
    std::vector<uint8_t> m_input;
    size_t m_inputPosition;
    // A late answer: the frame, when it is due, and whether the line is cut after it.
    bool m_hasPendingAnswer;
    std::vector<uint8_t> m_pendingFrame;
    uint64_t m_pendingDue;
    bool m_pendingCut;
    bool m_bootLoaderBehind = false;
};
