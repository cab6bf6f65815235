// The FoE telegrams of the EtherCAT socket gateway: where each command's FoE fields and bytes go
// in the datagram it writes, and what the gateway hands back from the answer.
#include "protocol/Command_PS_EtherCAT.h"
#include "protocol/GatewayEtherCATToSocket.h"
#include "tests/protocol/EtherCatCommandValues.h"
#include "tests/protocol/EtherCatScriptedSocket.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
using Bytes = std::vector<uint8_t>;
using EtherCat = CCommand_PS_EtherCAT;
}

TEST(EtherCatFoeDatagrams, FieldsAndBytesGoBehindTheFoeHeaderAndComeBack)
{
    const struct
    {
        uint32_t commandId;
        uint8_t opcode;
        // The fields at 18: index, value and width.
        std::vector<std::tuple<int, uint32_t, uint8_t>> fields;
        int bytesIndex;
        Bytes bytes;
        // Image bytes 16 on: the FoE header, the fields, the bytes.
        Bytes image;
    } cases[] = {
        {EtherCat::kFoeReadRequest, 1, {{11, 0x11223344, 4}}, 12, {'a', '.', 'b'},
         {1, 0, 0x44, 0x33, 0x22, 0x11, 'a', '.', 'b'}},
        {EtherCat::kFoeWriteRequest, 2, {{11, 0x01020304, 4}}, 12, {'w'}, {2, 0, 4, 3, 2, 1, 'w'}},
        {EtherCat::kFoeDataRequest, 3, {{11, 7, 4}}, 12, {9, 8, 7}, {3, 0, 7, 0, 0, 0, 9, 8, 7}},
        {EtherCat::kFoeAckRequest, 4, {{11, 0x0109, 4}}, -1, {}, {4, 0, 9, 1, 0, 0}},
        {EtherCat::kFoeErrorRequest, 5, {{11, 0x8001, 4}}, 12, {'x'}, {5, 0, 1, 0x80, 0, 0, 'x'}},
        // BUSY: Done in the low 16 bits, Entire in the high ones.
        {EtherCat::kFoeBusyRequest, 6, {{11, 5, 2}, {12, 10, 2}}, 13, {'b'}, {6, 0, 5, 0, 10, 0, 'b'}},
    };
    CEtherCatScriptedSocket socket;
    const uint32_t handle = socket.OpenInterfacePort("Socket", "ETH0", nullptr);
    CGatewayEtherCATToSocket gateway;
    for (const auto& item : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << item.commandId);
        EtherCat command(item.commandId);
        Set<uint8_t>(command, 0, 5);
        Set<uint8_t>(command, 1, 0x81);
        Set<uint16_t>(command, 2, 0x1001);
        Set<uint16_t>(command, 3, 0x1000);
        Set<uint16_t>(command, 4, 0x40);
        Set<uint16_t>(command, 6, static_cast<uint16_t>(6 + item.bytes.size()));
        Set<uint8_t>(command, 9, 0x24);
        Set<uint16_t>(command, 10, item.opcode);
        for (const auto& [index, value, width] : item.fields)
        {
            EXPECT_TRUE(command.SetParameterData(index, &value, width));
        }
        if (item.bytesIndex >= 0)
        {
            command.SetParameterData(item.bytesIndex, item.bytes.data(), static_cast<uint32_t>(item.bytes.size()));
        }
        gateway.Lock(&command);
        socket.m_written.clear();
        command.SetTimeout(200);
        command.SetGateway(&gateway);
        command.Execute(&socket, handle, 0);
        command.SetGateway(nullptr);
        ASSERT_EQ(command.GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(command);
        ASSERT_EQ(socket.m_written.size(), 1u);
        const Bytes& image = socket.m_written.front();
        ASSERT_EQ(image.size(), 0x40u + 12);
        EXPECT_EQ(Bytes(image.begin() + 16, image.begin() + 16 + static_cast<std::ptrdiff_t>(item.image.size())),
                  item.image);
        // Behind the mailbox the filler.
        EXPECT_EQ(image[16 + item.image.size()], 0xBA);
        // The written mailbox comes back as it went: the fields and bytes as sent.
        for (const auto& [index, value, width] : item.fields)
        {
            uint32_t returned = 0;
            command.GetReturnParameterData(index, &returned, width);
            EXPECT_EQ(returned, value) << "field " << index;
        }
        if (item.bytesIndex >= 0)
        {
            EXPECT_EQ(ReturnedBytes(command, item.bytesIndex), item.bytes);
        }
    }
}
