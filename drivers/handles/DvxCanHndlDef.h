// CDvxCanHndlDef: the operations of the CAN driver handles whose devices are opened by record
// (Vector, Kvaser, IXXAT VCI 4, 3 and 2): list, select and forget a device, open and close its port,
// settings, controller check and reset, and the frames with 11-bit identifiers. The listing gives
// records of the list class (the IXXAT handles list the records of all VCI versions as one list).
// What the handles share stands here once: the stored bit rate and time-out that GetPortSettings
// answers, and the two receives as one read with or without a filter.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <vector>

template <class TRecord, class TListRecord = TRecord>
class CDvxCanHndlDef
{
public:
    virtual ~CDvxCanHndlDef() = default;

    virtual bool GetDeviceInfos(std::vector<std::unique_ptr<TListRecord>>& list) = 0;
    virtual bool OpenDevice(const TRecord& record) = 0;
    virtual bool CloseDevice() = 0;
    virtual bool OpenPort(const CStdStr& portName) = 0;
    virtual bool ClosePort() = 0;
    // The stored bit rate and time-out (null outputs skipped); true.
    virtual bool GetPortSettings(uint32_t* bitRate, uint32_t* timeout)
    {
        if (bitRate != nullptr)
        {
            *bitRate = m_bitRate;
        }
        if (timeout != nullptr)
        {
            *timeout = m_timeout;
        }
        return true;
    }
    virtual bool SetPortSettings(uint32_t bitRate, uint32_t timeout) = 0;
    virtual bool CheckController() = 0;
    virtual bool ResetPort() = 0;
    // As ReceiveFrame, dropping the frames of another identifier or remote flag.
    bool ReceiveFilteredFrame(uint32_t wantedIdentifier, bool wantedRemote, uint32_t timeout, uint32_t* identifier,
                              bool* remote, uint8_t* dlc, std::vector<uint8_t>* data)
    {
        return ReadMessage(timeout, &wantedIdentifier, wantedRemote, identifier, remote, dlc, data);
    }
    // The next frame within the time-out; a remote frame gives no data; any null output answers
    // false.
    bool ReceiveFrame(uint32_t timeout, uint32_t* identifier, bool* remote, uint8_t* dlc, std::vector<uint8_t>* data)
    {
        return ReadMessage(timeout, nullptr, false, identifier, remote, dlc, data);
    }
    // A frame of min(dlc, byte count, 8) data bytes; without data only a remote frame or one of
    // length 0 is sent.
    virtual bool TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                               uint32_t byteCount) = 0;

protected:
    // Reads until a frame that the filter passes arrives or the time-out has passed; a null
    // filter passes every frame.
    virtual bool ReadMessage(uint32_t timeout, const uint32_t* wantedIdentifier, bool wantedRemote,
                             uint32_t* identifier, bool* remote, uint8_t* dlc, std::vector<uint8_t>* data) = 0;

    uint32_t m_bitRate = 0;
    uint32_t m_timeout = 0;
};
