// The stand-in HID device that carries the Kora4's ZeltoSerialV2 bytes: the payload bytes of
// every output report (after the report id byte, fill bytes included) go to the device, and the
// device's answer goes back cut into input reports of the input report's length, the last one
// filled with zero bytes.
#pragma once

#include "simulator/SimHidSocket.h"
#include "simulator/SimTransport.h"

class CSimHidTransport : public CSimTransport
{
public:
    CSimHidTransport(CSimHidSocket& socket, int inputBytes);

    int GetPollFd() const override { return m_socket.GetPollFd(); }
    ERead Read(std::vector<uint8_t>& bytes) override;
    bool Write(const uint8_t* bytes, size_t count) override;
    // The device stays; the host that is served now is not cut off.
    void HangUp() override {}

private:
    CSimHidSocket& m_socket;
    size_t m_inputBytes;
};
