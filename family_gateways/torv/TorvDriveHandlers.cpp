/*
 * Runs one table row for a command. Dispatch holds the gateway lock around the lookup and the run,
 * Run prefers the row's handler, and a row without one has its object list moved by Transfer.
 * Values read are kept in a local buffer until the result is recorded, and then become the return
 * parameters.
 */
#include "family_gateways/torv/TorvDriveHandlers.h"

#include "core/command/CommandRoot.h"

#include <vector>

int CTorvDriveHandlers::Dispatch(std::span<const SRow> rows, CGatewayKMXtoTorvFamily& gateway, CCommandRoot* command,
                                 const SDcsRoute& route)
{
    if (command == nullptr || !gateway.Lock(command))
    {
        return 0;
    }
    int result = 0;
    if (const SRow* row = Table::FindRow(rows, command->GetCommandId()))
    {
        result = Run(*row, gateway, *command, route);
    }
    gateway.Unlock(command);
    return result;
}

int CTorvDriveHandlers::Run(const SRow& row, CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                            const SDcsRoute& route)
{
    return row.handler != nullptr ? row.handler(gateway, command, route) : Transfer(row, gateway, command, route);
}

int CTorvDriveHandlers::Transfer(const SRow& row, CGatewayKMXtoTorvFamily& gateway, CCommandRoot& command,
                                 const SDcsRoute& route)
{
    const bool reading = row.direction == EDirection::Read;
    CErrorInfo errorInfo;
    std::vector<uint64_t> values(row.objects.size(), 0);
    int input = 0;
    int ok = 1;
    for (size_t position = 0; ok && position < row.objects.size(); ++position)
    {
        const SObject& object = row.objects[position];
        if (reading)
        {
            ok = gateway.ReadValue(route, object.index, object.subIndex, object.size, &values[position], &errorInfo);
            // An optional object that can't be read counts as 0; its error is dropped so that the
            // loop goes on and the command can still succeed.
            if (!ok && object.optional)
            {
                errorInfo = CErrorInfo();
                values[position] = 0;
                ok = 1;
            }
        }
        else
        {
            // A constant uses up no input: with a constant between two plain objects, those two
            // take inputs 0 and 1.
            const uint64_t value = object.constant ? object.value : Input(command, input++);
            ok = gateway.WriteValue(route, object.index, object.subIndex, object.size, static_cast<uint32_t>(value),
                                    &errorInfo);
        }
    }
    command.SetResult(ok, &errorInfo);
    for (size_t position = 0; reading && position < row.objects.size(); ++position)
    {
        const SObject& object = row.objects[position];
        // A value of 0x0A returns 1 for bit 3 and 0 for bit 2; a negative bit number returns the
        // value whole.
        SetReturn(command, static_cast<int>(position),
                  object.bit >= 0 ? (values[position] >> object.bit) & 1U : values[position]);
    }
    return ok;
}

