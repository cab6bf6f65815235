// The CANopen protocol-stack commands of the gateway tests, filled for one SDO server node (requests
// on 0x600 + node, answers awaited on 0x580 + node), and a lock owner for a command.
#pragma once

#include "core/command/LayerParameterStack.h"
#include "protocol/Command_PS_CANopen.h"
#include "tests/protocol/EtherCatCommandValues.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace CanOpenTest
{
using Bytes = std::vector<uint8_t>;
using Command = std::unique_ptr<CCommand_PS_CANopen>;

// Node 5 gives 0x605. The node is not range-checked: 0x80 would already run past the 0x600 block.
constexpr uint32_t RequestCobId(uint8_t node)
{
    return 0x600u + node;
}

// Node 5 gives 0x585, the COB-ID on which a gateway test injects its answers.
constexpr uint32_t AnswerCobId(uint8_t node)
{
    return 0x580u + node;
}

// The 8 data bytes of a server's answer to the request's data: the command byte, the request's
// multiplexer (bytes 1 to 3) and the rest, zeros after.
inline Bytes AnswerData(const std::array<uint8_t, 8>& request, uint8_t commandByte, const Bytes& rest = {})
{
    // Request 40 18 10 01 with command byte 0x43 and rest 1 2 3 4 gives 43 18 10 01 01 02 03 04.
    Bytes data = {commandByte, request[1], request[2], request[3]};
    data.insert(data.end(), rest.begin(), rest.end());
    // Pads a short answer and also cuts a long one: only four bytes of the rest fit.
    data.resize(8, 0);
    return data;
}

inline void SetBytes(CCommandRoot& command, int index, const Bytes& bytes)
{
    EXPECT_TRUE(command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()))) << index;
}

// Commands that belong to one segmented transfer need the same owner, set before they execute.
inline void SetOwner(CCommandRoot& command, uint32_t owner)
{
    command.GetLayerParameterStack()->SetLockOwner(owner);
}

inline Command Make(uint32_t commandId, uint8_t node)
{
    auto command = std::make_unique<CCommand_PS_CANopen>(commandId);
    // Relies on the order of the ids: those up to the network indication take the client's COB-ID
    // as parameter 0, while for the NMT service that position is a one-byte command specifier.
    if (commandId <= CCommand_PS_CANopen::kNetworkIndication)
    {
        Set<uint32_t>(*command, 0, RequestCobId(node));
    }
    // An abort has no answer COB-ID; its parameter 1 is the object index, which this write would
    // overwrite.
    if (commandId <= CCommand_PS_CANopen::kNetworkIndication && commandId != CCommand_PS_CANopen::kAbortSdoTransfer)
    {
        Set<uint32_t>(*command, 1, AnswerCobId(node));
    }
    return command;
}

// The defaults describe an expedited download of four full bytes. With expedited false and a size
// indicated, data holds the total length, lowest byte first: {8, 0, 0, 0} announces 8 bytes.
inline Command InitiateDownload(uint8_t node, uint16_t index, uint8_t subIndex, const Bytes& data,
                                bool expedited = true, bool sizeIndicated = true, uint8_t unusedBytes = 0)
{
    Command command = Make(CCommand_PS_CANopen::kInitiateSdoDownload, node);
    Set<uint32_t>(*command, 2, expedited ? 1 : 0);
    Set<uint32_t>(*command, 3, sizeIndicated ? 1 : 0);
    Set<uint8_t>(*command, 4, unusedBytes);
    Set<uint16_t>(*command, 5, index);
    Set<uint8_t>(*command, 6, subIndex);
    SetBytes(*command, 7, data);
    return command;
}

// The toggle is false for the first segment of a transfer and alternates after that. The caller
// keeps track of it, and unusedBytes is not derived from data.
inline Command DownloadSegment(uint8_t node, bool toggle, uint8_t unusedBytes, bool last, const Bytes& data)
{
    Command command = Make(CCommand_PS_CANopen::kDownloadSdoSegment, node);
    Set<uint32_t>(*command, 2, toggle ? 1 : 0);
    Set<uint8_t>(*command, 3, unusedBytes);
    Set<uint32_t>(*command, 4, last ? 1 : 0);
    SetBytes(*command, 5, data);
    return command;
}

inline Command InitiateUpload(uint8_t node, uint16_t index, uint8_t subIndex)
{
    Command command = Make(CCommand_PS_CANopen::kInitiateSdoUpload, node);
    Set<uint16_t>(*command, 2, index);
    Set<uint8_t>(*command, 3, subIndex);
    return command;
}

inline Command UploadSegment(uint8_t node, bool toggle)
{
    Command command = Make(CCommand_PS_CANopen::kUploadSdoSegment, node);
    Set<uint32_t>(*command, 2, toggle ? 1 : 0);
    return command;
}

// Its own parameters start at 1, not 2 as in the other builders, because no answer COB-ID precedes
// them.
inline Command Abort(uint8_t node, uint16_t index, uint8_t subIndex, uint32_t abortCode)
{
    Command command = Make(CCommand_PS_CANopen::kAbortSdoTransfer, node);
    Set<uint16_t>(*command, 1, index);
    Set<uint8_t>(*command, 2, subIndex);
    Set<uint32_t>(*command, 3, abortCode);
    return command;
}

// The node is the server that receives the request; network and target name the destination beyond
// it.
inline Command NetworkIndication(uint8_t node, uint16_t network, uint8_t target)
{
    Command command = Make(CCommand_PS_CANopen::kNetworkIndication, node);
    Set<uint16_t>(*command, 2, network);
    Set<uint8_t>(*command, 3, target);
    return command;
}
}
