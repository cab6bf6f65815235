/*
 * Binds the shared family gateway to Brel commands and gives the segmented read and the NMT, CAN
 * and LSS requests their arguments. The constructor hands the base a factory that turns a family
 * command id into its Brel counterpart. Each Dcs method then passes one member command, the route
 * and its arguments to RunPrebuilt, with either a callback that takes the answer out or NoReturns.
 * The small overrides only answer questions of the base or pick the states for a wait.
 */
#include "family_gateways/brel/GatewayKMXtoBrel.h"

#include "device/Command_DCS_Brel.h"
#include "family_gateways/PrebuiltDcsCommand.h"

namespace
{
constexpr uint32_t kErrorSegmentedOnly = 0x10000023;
// The device's own answer to an expedited read of an object it delivers only segmented.
constexpr uint32_t kDeviceSegmentedOnly = 0x0F00FFC1;

constexpr uint32_t kFamilyIds = 0x90000;
constexpr uint32_t kRequestCanFrame = 0x31;

using PrebuiltDcsCommand::CopyReturnBytes;
using PrebuiltDcsCommand::NoReturns;
using PrebuiltDcsCommand::RunPrebuilt;
using PrebuiltDcsCommand::SBytes;

// The Brel command of the same place in the family's catalogue (the Brel ids are the Torv ids in
// set 0x9); the family's RequestCANFrame is not pre-built.
std::unique_ptr<CCommand_DCS> MakeBrelCommand(uint32_t commandId)
{
    // The set number of the incoming id is dropped and only its low 16 bits count: place 0x12
    // becomes the Brel id 0x90012, whatever set it came from.
    const uint32_t place = commandId & 0xFFFF;
    if (place == kRequestCanFrame)
    {
        return nullptr;
    }
    return std::make_unique<CCommand_DCS_Brel>(kFamilyIds | place);
}

}

// The factory is a free function without state, so it can be called while the base is still under
// construction, when no Brel override can be reached yet.
CGatewayKMXtoBrel::CGatewayKMXtoBrel() : CGatewayKMXtoTorvFamily(MakeBrelCommand)
{
}

bool CGatewayKMXtoBrel::IsSegmentedOnlyAnswer(uint32_t code) const
{
    return code == kErrorSegmentedOnly || code == kDeviceSegmentedOnly;
}

uint16_t CGatewayKMXtoBrel::Rs232TimeoutObject() const
{
    return 0;
}

int CGatewayKMXtoBrel::WaitForDisabled(const SDcsRoute& route, CErrorInfo* errorInfo)
{
    // Fault ends the wait too, because a faulted drive does not reach switch on disabled without a
    // fault reset. Success therefore does not prove that the drive is free of faults.
    return WaitForDeviceStates(route, {kStateSwitchOnDisabled, kStateFault}, errorInfo);
}

int CGatewayKMXtoBrel::DcsInitiateSegmentedRead(const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                                void* buffer, uint32_t size, uint32_t* bytesRead,
                                                uint32_t* completeSize, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_initiateSegmentedRead.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { TakeInitiateReadReturns(command, buffer, size, bytesRead, completeSize); },
        index, subIndex, size);
}

int CGatewayKMXtoBrel::DcsSendNMTService(const SDcsRoute& route, uint16_t nodeId, uint16_t commandSpecifier,
                                         CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendNmtService.get(), route, errorInfo, NoReturns, nodeId, commandSpecifier);
}

int CGatewayKMXtoBrel::DcsSendCANFrame(const SDcsRoute& route, uint16_t cobId, uint16_t length, const void* data,
                                       CErrorInfo* errorInfo)
{
    // The length is an argument of its own and also sizes the byte block, so data must hold at
    // least that many bytes.
    return RunPrebuilt(m_sendCanFrame.get(), route, errorInfo, NoReturns, cobId, length, SBytes{data, length});
}

int CGatewayKMXtoBrel::DcsReadCANFrame(const SDcsRoute& route, uint16_t cobId, uint16_t length, void* buffer,
                                       uint32_t timeout, CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_readCanFrame.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, buffer, length); }, cobId, length, timeout);
}

int CGatewayKMXtoBrel::DcsSendLSSFrame(const SDcsRoute& route, const uint8_t (&frame)[kLssFrameLength],
                                       CErrorInfo* errorInfo)
{
    return RunPrebuilt(m_sendLssFrame.get(), route, errorInfo, NoReturns, SBytes{frame, kLssFrameLength});
}

int CGatewayKMXtoBrel::DcsReadLSSFrame(const SDcsRoute& route, uint16_t timeout, uint8_t (&frame)[kLssFrameLength],
                                       CErrorInfo* errorInfo)
{
    return RunPrebuilt(
        m_readLssFrame.get(), route, errorInfo,
        [&](const CCommand_DCS& command) { CopyReturnBytes(command, 1, frame, kLssFrameLength); }, timeout);
}
