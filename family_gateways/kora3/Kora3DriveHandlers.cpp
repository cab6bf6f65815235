/*
 * Answers KMX drive commands from table rows, either through the row's own handler or by moving
 * its list of objects through the gateway. A transfer walks the objects in order until one fails,
 * and reports result and error to the command before it fills the return parameters. The other
 * functions are steps for handlers: changing one bit, finding a code the device accepts, or
 * choosing the source of a value by protocol stack. No state is kept between calls.
 */
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include "core/command/CommandRoot.h"

#include <vector>

int CKora3DriveHandlers::Run(const SRow& row, G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return row.handler != nullptr ? row.handler(gateway, command, route) : Transfer(row, gateway, command, route);
}

int CKora3DriveHandlers::Transfer(const SRow& row, G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    std::vector<uint32_t> values(row.objects.size(), 0);
    int input = row.firstInput;
    int ok = 1;
    for (size_t position = 0; ok && position < row.objects.size(); ++position)
    {
        const SObject& object = row.objects[position];
        switch (row.direction)
        {
        case EDirection::Read:
            ok = gateway.ReadValue(route, object.index, object.subIndex, object.size, &values[position], &errorInfo);
            // A failed optional object reads as 0, and its error is dropped so that the command
            // can still succeed.
            if (!ok && object.optional)
            {
                errorInfo = CErrorInfo();
                ok = 1;
            }
            break;
        case EDirection::Write:
        {
            // Constants use up no input: with firstInput 1 and the objects input, constant, input,
            // the command's inputs 1 and 2 are taken.
            const uint64_t value = object.constant ? object.value : Input(command, input++);
            ok = gateway.WriteValue(route, object.index, object.subIndex, object.size, static_cast<uint32_t>(value),
                                    &errorInfo);
            break;
        }
        case EDirection::SetBits:
        case EDirection::ClearBits:
            // A negative bit number turns into a huge unsigned one, which UpdateBit treats as out
            // of range.
            ok = UpdateBit(gateway, route, object.index, object.subIndex, static_cast<uint32_t>(object.bit),
                           row.direction == EDirection::SetBits, &errorInfo);
            break;
        }
    }
    command.SetResult(ok, &errorInfo);
    for (size_t position = 0; row.direction == EDirection::Read && position < row.objects.size(); ++position)
    {
        const SObject& object = row.objects[position];
        // Example: 0x0024 with bit 5 returns 1. Objects after a failed one still get their return,
        // as 0.
        SetReturn(command, static_cast<int>(position),
                  object.bit >= 0 ? (values[position] >> object.bit) & 1U : values[position]);
    }
    return ok;
}

int CKora3DriveHandlers::UpdateBit(G& gateway, const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                   uint32_t bit, bool set, CErrorInfo* errorInfo)
{
    uint32_t word = 0;
    if (!gateway.ReadValue(route, index, subIndex, 2, &word, errorInfo))
    {
        return 0;
    }
    // Guards the shift, which is undefined from 32 on. Setting bit 3 of 0x0005 writes 0x000D.
    if (bit < 16)
    {
        const uint32_t mask = 1U << bit;
        word = set ? (word | mask) : (word & ~mask);
    }
    return gateway.WriteValue(route, index, subIndex, 2, word, errorInfo);
}

int CKora3DriveHandlers::ReleaseFunction(G& gateway, const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                         CErrorInfo* errorInfo)
{
    CErrorInfo attempt;
    int ok = 0;
    for (int code = 15; !ok && code >= 0; --code)
    {
        // Cleared per try, so an accepted code leaves no error from the refused ones.
        attempt = CErrorInfo();
        ok = gateway.WriteValue(route, index, subIndex, 2, static_cast<uint32_t>(code), &attempt);
    }
    if (errorInfo != nullptr)
    {
        errorInfo->Assign(attempt);
    }
    return ok;
}

int CKora3DriveHandlers::ReadSiiOrObject(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint32_t siiWord,
                                         uint16_t index, uint8_t subIndex, uint32_t size)
{
    CErrorInfo errorInfo;
    uint32_t value = 0;
    // Both reads fill the low bytes of a zeroed 4-byte value, so a size above 4 would overrun it.
    const int ok = G::IsEtherCat(route) ? gateway.ReadSiiEeprom(route, siiWord, &value, size, &errorInfo)
                                        : gateway.ReadValue(route, index, subIndex, size, &value, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, ok ? value : 0);
    return ok;
}
