// CGatewayKMXtoLumo2: the family base of the gateways to the programmable "KORA2 P" devices,
// which run a PLC program and reach further nodes of a CAN network behind them. It owns the
// thirteen pre-built Lumo2 device commands, each object access naming a network id and a node id,
// works out the node a command is for, and offers object reads and writes of any size (255-byte
// segments with a toggle bit and a last-segment flag), the device name, CAN frames, NMT and LSS,
// the device-side time-out and transfer-rate objects, store, restore, the reset with NMT 0x80
// between its polls and the reboot wait.
#pragma once

#include "core/error/ErrorInfo.h"
#include "device/Command_DCS.h"
#include "core/command/HandedDownStack.h"
#include "family_gateways/torv/GatewayKMXtoTorvFamily.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCommandRoot;

// The node a command is for: a node reached directly has network 0.
struct SLumo2Node
{
    uint16_t networkId = 0;
    uint8_t nodeId = 0;
};

class CGatewayKMXtoLumo2 : public CGatewayKMXtoDCS
{
public:
    static constexpr uint32_t kMaxSegment = 255;
    static constexpr uint32_t kRebootTimeout = 8000;
    // The largest object a read of unknown length takes in.
    static constexpr uint32_t kMaxAllocatedObject = 64 * 1024;

    ~CGatewayKMXtoLumo2() override;

    int SetLayerParameterStack(CCommandRoot* command) override;

    // "RemoteNodeId" with "RemoteNetworkId", else "NodeId" on network 0: the command's own layer
    // parameters first, then the handle's. False (0x1000000C) when neither names a node.
    bool GetNodeAddress(CCommandRoot& command, const SDcsRoute& route, SLumo2Node* node, CErrorInfo* errorInfo);
    // "RemoteNetworkId" of the command, else of the handle, else 0.
    bool GetRemoteNetworkId(CCommandRoot& command, const SDcsRoute& route, uint16_t* networkId);

    // --- Wrappers of the pre-built commands: 0 without the command or the manager (error info
    // untouched); otherwise the command runs and its error info is copied out.
    // read = the smaller of wanted and the bytes returned (also with a failure's answer).
    int DcsReadObject(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex, void* buffer,
                      uint32_t wanted, uint32_t* read, CErrorInfo* errorInfo);
    int DcsWriteObject(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex, const void* data,
                       uint32_t length, CErrorInfo* errorInfo);
    int DcsInitiateSegmentedRead(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                                 uint32_t* objectLength, CErrorInfo* errorInfo);
    int DcsInitiateSegmentedWrite(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                                  uint32_t objectLength, CErrorInfo* errorInfo);
    int DcsSegmentRead(const SDcsRoute& route, uint8_t toggle, bool* last, void* buffer, uint32_t wanted,
                       uint32_t* read, CErrorInfo* errorInfo);
    int DcsSegmentWrite(const SDcsRoute& route, uint8_t toggle, bool last, const void* data, uint32_t length,
                        uint32_t* written, CErrorInfo* errorInfo);
    int DcsAbortSegmentedTransfer(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                                  uint32_t abortCode, CErrorInfo* errorInfo);
    int DcsSendCANFrame(const SDcsRoute& route, uint16_t networkId, uint16_t cobId, uint16_t length,
                        const void* data, CErrorInfo* errorInfo);
    int DcsRequestCANFrame(const SDcsRoute& route, uint16_t networkId, uint16_t cobId, uint16_t length, void* data,
                           CErrorInfo* errorInfo);
    int DcsReadCANFrame(const SDcsRoute& route, uint16_t networkId, uint16_t cobId, uint16_t length, void* data,
                        uint32_t timeout, CErrorInfo* errorInfo);
    int DcsSendNMTService(const SDcsRoute& route, uint16_t networkId, uint8_t nodeIdentifier,
                          uint8_t commandSpecifier, CErrorInfo* errorInfo);
    int DcsSendLSSFrame(const SDcsRoute& route, uint16_t networkId, const void* data, uint32_t length,
                        CErrorInfo* errorInfo);
    int DcsReadLSSFrame(const SDcsRoute& route, uint16_t networkId, uint16_t timeout, uint8_t* frame,
                        CErrorInfo* errorInfo);

    // --- Object access. No manager: 0x10000001.
    // Reads buffer.size() bytes; an empty buffer takes the object's size (at most 64 KiB, else
    // 0x51000001). Up to 4 bytes one expedited read, which fails with 0x51000001 (after an abort)
    // when the object is longer; longer reads are refused with 0x1000000D while the gateway's mode
    // is not 0, go expedited first and segmented when the object needs it. An empty segment that
    // is not the last fails with 0x51000001 after an abort.
    int ReadObject(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                   std::vector<uint8_t>& buffer, uint32_t* bytesRead, CErrorInfo* errorInfo);
    // Up to 4 bytes one expedited write, longer ones in segments of at most 255 bytes, each no
    // longer than the device took of the one before; a segment taken with 0 bytes or more than
    // offered fails with 0x51000001 after an abort.
    int WriteObject(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex, const void* data,
                    uint32_t length, uint32_t* bytesWritten, CErrorInfo* errorInfo);
    // Exactly `size` bytes (up to 8) into value (0 when not read); another count: 0x10000001.
    int ReadValue(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex, uint32_t size,
                  uint64_t* value, CErrorInfo* errorInfo);
    // The low `size` bytes (up to 4) in one expedited write; no manager: 0x10000001.
    int WriteValue(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex, uint32_t size,
                   uint32_t value, CErrorInfo* errorInfo);
    // The text of 0x1008: the whole object, else a 99-byte read up to its first zero byte.
    int ReadDeviceNameObject(const SDcsRoute& route, SLumo2Node node, CStdStr* text, CErrorInfo* errorInfo);

    // --- Settings of the connection.
    // The device-side time-out object of the connection: 0x2007 on "CANopen", 0x2005 or 0x2006
    // on "ZELTO SERIAL V2" over "RS232" or "USB"; false elsewhere or when the transfer fails.
    int ReadDeviceTimeout(const SDcsRoute& route, SLumo2Node node, uint16_t* value);
    int WriteDeviceTimeout(const SDcsRoute& route, SLumo2Node node, uint16_t value);
    // The CAN bit rate (0x2001) or the RS232 baud rate (0x2002) through their code tables; false
    // without a code on any other connection.
    int ReadTransferRate(const SDcsRoute& route, SLumo2Node node, uint32_t* rate, CErrorInfo* errorInfo);
    int WriteTransferRate(const SDcsRoute& route, SLumo2Node node, uint32_t rate, CErrorInfo* errorInfo);

    // --- Device services.
    // "save" to 0x1010 sub 1 under a 5000 ms protocol-stack time-out.
    int StoreParameters(const SDcsRoute& route, SLumo2Node node, CErrorInfo* errorInfo);
    // "load" to 0x1011 sub 1 (sub 4 for factory) under 5000 ms time-outs of the stack and, when it
    // could be read, of the device; the device's is put back except after a factory restore.
    int RestoreParameters(const SDcsRoute& route, SLumo2Node node, bool factory, CErrorInfo* errorInfo);
    // NMT reset node under a 100 ms stack time-out, 100 ms of sleep; when asked, then up to 8000 ms
    // of polling 0x1001 with NMT 0x80 between. Its result is that of the NMT command.
    int ResetDevice(const SDcsRoute& route, SLumo2Node node, bool wait, CErrorInfo* errorInfo);
    // Polls 0x1001 with NMT 0x80 between, every 10 ms; after 8000 ms the last poll's error.
    int WaitForReboot(const SDcsRoute& route, SLumo2Node node, CErrorInfo* errorInfo);

protected:
    CGatewayKMXtoLumo2();

private:
    int ReadSegments(const SDcsRoute& route, SLumo2Node node, uint16_t index, uint8_t subIndex,
                     std::vector<uint8_t>& buffer, uint32_t objectLength, uint32_t* bytesRead, CErrorInfo* errorInfo);
    // Gives the buffer the object's size when it has none; false with 0x51000001 above 64 KiB,
    // 0x10000001 when the memory cannot be had.
    bool SizeBuffer(std::vector<uint8_t>& buffer, uint32_t objectLength, CErrorInfo* errorInfo);
    // 0 (no object) for another connection.
    uint16_t DeviceTimeoutObject(const SDcsRoute& route);
    bool IsAbortRequested() const { return GetMode() != 0; }

    std::unique_ptr<CCommand_DCS> m_writeObject;
    std::unique_ptr<CCommand_DCS> m_readObject;
    std::unique_ptr<CCommand_DCS> m_initiateSegmentedWrite;
    std::unique_ptr<CCommand_DCS> m_initiateSegmentedRead;
    std::unique_ptr<CCommand_DCS> m_segmentWrite;
    std::unique_ptr<CCommand_DCS> m_segmentRead;
    std::unique_ptr<CCommand_DCS> m_abortTransfer;
    std::unique_ptr<CCommand_DCS> m_sendCanFrame;
    std::unique_ptr<CCommand_DCS> m_requestCanFrame;
    std::unique_ptr<CCommand_DCS> m_readCanFrame;
    std::unique_ptr<CCommand_DCS> m_sendNmtService;
    std::unique_ptr<CCommand_DCS> m_sendLssFrame;
    std::unique_ptr<CCommand_DCS> m_readLssFrame;
    // The stack the pre-built commands were last given.
    CHandedDownStack m_handedDown{Layer::Application};
};
