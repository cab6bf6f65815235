// CCommand_PS_CANopen: the protocol-stack commands of the "CANopen" stack: the SDO transfers
// (initiate and segment, download and upload, abort), the SDO network indication, NMT, raw CAN
// frames, LSS frames and the cleanup of a CAN gateway device. The ids are the plain numbers (the
// stack's code in the high word is 0); parameters are addressed by index.
#pragma once

#include "core/command/Command_PS.h"

#include <cstdint>

class CCommand_PS_CANopen : public CCommand_PS
{
public:
    static constexpr uint32_t kInitiateSdoDownload = 1;
    static constexpr uint32_t kDownloadSdoSegment = 2;
    static constexpr uint32_t kInitiateSdoUpload = 3;
    static constexpr uint32_t kUploadSdoSegment = 4;
    static constexpr uint32_t kAbortSdoTransfer = 5;
    static constexpr uint32_t kNetworkIndication = 6;
    static constexpr uint32_t kSendNmtService = 16;
    static constexpr uint32_t kSendCanFrame = 32;
    static constexpr uint32_t kRequestCanFrame = 33;
    static constexpr uint32_t kReadCanFrame = 34;
    static constexpr uint32_t kSendLssFrame = 48;
    static constexpr uint32_t kReadLssFrame = 49;
    static constexpr uint32_t kCleanupCommunication = 64;

    // The largest payload of an expedited transfer ("data") and of one segment ("segData").
    static constexpr uint32_t kExpeditedDataSize = 4;
    static constexpr uint32_t kSegmentDataSize = 7;

    CCommand_PS_CANopen() = default;
    explicit CCommand_PS_CANopen(uint32_t commandId);

    // Resets the command, gives it layer 2 and the definition of the id with its defaults; false
    // for an id that the stack does not know (the command stays reset, with layer 2).
    bool InitCommand(uint32_t commandId);
};
