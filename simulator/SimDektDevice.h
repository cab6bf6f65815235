// The code part of the Dekt family model (its data is models/dekt.sim): a device with the shared
// behaviours and the objects through which a test scripts its line and sees what it passed on.
// 0x5F10 sub n (a Domain, when the model has it) is the answer data the device sends to request n
// (1 is the first request frame with a good CRC, as for the faults) in place of its own answer;
// the request then does nothing else. 0x5F11 sub 1 holds the number of the latest request, the one
// that reads it included; sub 2 and sub 3 hold bytes 0 to 3 and 4 to 7 of the last LSS frame the
// device sent on its CAN side.
#pragma once

#include "simulator/SimDevice.h"

#include <cstdint>
#include <vector>

class CSimDektDevice : public CSimDevice
{
public:
    static constexpr uint16_t kScriptedAnswers = 0x5F10;
    static constexpr uint16_t kLineRecord = 0x5F11;

    explicit CSimDektDevice(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;

    // A request has arrived: it is numbered; true, with the answer data, when the model scripts the
    // answer to it.
    bool TakeRequest(std::vector<uint8_t>& scriptedAnswer);
    // The 8 bytes of an LSS frame go out on the CAN side.
    void SendLssFrame(const uint8_t* frame);

private:
    void SetRecord(uint8_t subIndex, uint64_t value);

    // Requests are numbered from the start, across resets of the node.
    uint32_t m_requestNumber = 0;
};
