// CGatewayKMXtoKora: the family base of the KMX-to-DCS gateways of the Kora family (device name
// "KORA"): the shared Kora body over the Kora device commands, with a state wait of up to
// 1000 ms, and a second way to the objects: the serial object transfer (ReadODObject,
// WriteODObject and their next segments), which only the "ZELTO_RS232" stack carries. Every
// transfer starts on the current way (the segment way after construction); when it fails there
// and succeeds on the other way, the other way becomes the current one for every later
// transfer of this gateway object.
#pragma once

#include "family_gateways/kora2/GatewayKMXtoKoraFamily.h"

#include <cstdint>
#include <memory>

class CGatewayKMXtoKora : public CGatewayKMXtoKoraFamily
{
public:
    static constexpr uint32_t kStateTimeout = 1000;
    // The longest transfer the serial object way can count.
    static constexpr uint32_t kMaxObjectTransfer = 0xFFFF;

    enum EAccessMode : int32_t
    {
        kAccessByODObject = 0,
        kAccessBySegments = 1,
    };

    CGatewayKMXtoKora();
    ~CGatewayKMXtoKora() override;

    int SetLayerParameterStack(CCommandRoot* command) override;

    // The current way, then (unless the gateway's abort request stands) the other one without
    // the transaction handle; the error of the first way when both fail. A transfer longer than
    // the serial object way can count goes on the segment way alone.
    int ReadObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, void* buffer,
                   uint32_t size, uint32_t* bytesRead, CErrorInfo* errorInfo) override;
    int WriteObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, const void* data,
                    uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo) override;
    int WriteSignedObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                          const void* data, uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo) override;

    // One transfer on the serial object way: the device answers as many bytes per exchange as it
    // can and whether more follow. A segment that moves nothing while more follow, or more than
    // was offered or than fits, fails with 0x51000001 after AbortSegmentedTransfer; so does a
    // write the device ends before every byte was taken. Above 65535 bytes: 0x1000000C.
    int ReadObjectByODObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                             void* buffer, uint32_t size, uint32_t* bytesRead, CErrorInfo* errorInfo);
    int WriteObjectByODObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex,
                              const void* data, uint32_t length, int32_t signedDataType, uint32_t* bytesWritten,
                              CErrorInfo* errorInfo);

    // The wrappers of the serial object commands (answer counts and continue flags out).
    int DcsReadODObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, void* buffer,
                        uint16_t size, uint16_t* bytesRead, uint16_t* more, CErrorInfo* errorInfo);
    int DcsReadODObjectNextSegment(const SDcsRoute& route, uint8_t nodeId, void* buffer, uint16_t size,
                                   uint16_t* bytesRead, uint16_t* more, CErrorInfo* errorInfo);
    int DcsWriteODObject(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, const void* data,
                         uint16_t size, int32_t signedDataType, uint16_t* bytesWritten, uint16_t* more,
                         CErrorInfo* errorInfo);
    int DcsWriteODObjectNextSegment(const SDcsRoute& route, uint8_t nodeId, const void* data, uint16_t size,
                                    int32_t signedDataType, uint16_t* bytesWritten, uint16_t* more,
                                    CErrorInfo* errorInfo);

    EAccessMode GetAccessMode() const { return m_accessMode; }

private:
    int WriteWithMode(const SDcsRoute& route, uint8_t nodeId, uint16_t index, uint8_t subIndex, const void* data,
                      uint32_t length, int32_t signedDataType, uint32_t* bytesWritten, CErrorInfo* errorInfo);
    // Runs access on the current way and, when that fails, on the other way (transaction
    // handle null); switches the way when only the other one succeeded.
    template <class TAccess>
    int WithAccessMode(const SDcsRoute& route, uint32_t size, CErrorInfo* errorInfo, TAccess access);

    EAccessMode m_accessMode = kAccessBySegments;
    std::unique_ptr<CCommand_DCS> m_readODObject;
    std::unique_ptr<CCommand_DCS> m_readODObjectNextSegment;
    std::unique_ptr<CCommand_DCS> m_writeODObject;
    std::unique_ptr<CCommand_DCS> m_writeODObjectNextSegment;
};
