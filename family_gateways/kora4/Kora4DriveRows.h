// How the Kora4 and Dekt drive gateways run a row of their dispatch tables: the row's handler or,
// for a row without one, its object list (TransferObjectList). The gateway gives the access of one
// object (the address and the reads and writes differ: Dekt addresses an axis and checks the size
// exactly); the rest holds here.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorInfo.h"
#include "family_gateways/DriveTableRows.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CDeviceCommandSetManager;

// The objects are accessed in order while ok holds (a check of the gateway's may have failed it
// already, its error in errorInfo). A read takes the value of object i; a write gives it input i
// in parameterSize bytes, or the object's `value` when parameterSize is 0. An optional object that
// does not exist (0x06020000) counts as done with the value 0 and that error removed. SetResult is
// called once; a read then sets return i in parameterSize bytes to the value of object i, only its
// bit `bit` when that is from 0 (a Bool), also after a failure (zero for objects not read).
// TObject has index, subIndex, objectSize, parameterSize, value, optional and bit; read(object,
// uint32_t* value, CErrorInfo*) and write(object, uint32_t value, CErrorInfo*) answer non-zero for
// success.
template <class TObject, class TRead, class TWrite>
int TransferObjectList(CCommandRoot& command, std::span<const TObject> objects, bool reading, int ok,
                       CErrorInfo errorInfo, TRead read, TWrite write)
{
    constexpr uint32_t kErrorObjectDoesNotExist = 0x06020000;
    std::vector<uint32_t> values(objects.size(), 0);
    for (size_t position = 0; ok && position < objects.size(); ++position)
    {
        const TObject& object = objects[position];
        if (reading)
        {
            ok = read(object, &values[position], &errorInfo);
        }
        else
        {
            uint32_t value = object.value;
            if (object.parameterSize != 0)
            {
                value = 0;
                command.GetParameterData(static_cast<int>(position), &value,
                                         object.parameterSize < sizeof(value) ? object.parameterSize : sizeof(value));
            }
            ok = write(object, value, &errorInfo);
        }
        if (!ok && object.optional && errorInfo.GetErrorCode() == kErrorObjectDoesNotExist)
        {
            errorInfo = CErrorInfo();
            values[position] = 0;
            ok = 1;
        }
    }
    command.SetResult(ok, &errorInfo);
    for (size_t position = 0; reading && position < objects.size(); ++position)
    {
        const TObject& object = objects[position];
        const uint32_t value = object.bit >= 0 ? (values[position] >> object.bit) & 1U : values[position];
        command.SetReturnParameterData(static_cast<int>(position), &value, object.parameterSize);
    }
    return ok;
}

// The row of the command's id in the gateway's table (ascending ids), run: its handler or, without
// one, the gateway's TransferObjects of its objects; 0 for an id the table does not hold.
template <class TGateway, class TRow, size_t TSize>
int RunTableRow(TGateway& gateway, const TRow (&table)[TSize], CCommandRoot* command,
                CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle)
{
    const TRow* row = TDriveTableRows<TRow>::FindRow(table, command->GetCommandId());
    if (row == nullptr)
    {
        return 0;
    }
    return row->handler != nullptr ? (gateway.*row->handler)(command, dcsManager, dcsHandle, transactionHandle)
                                   : gateway.TransferObjects(*row, command, dcsManager, dcsHandle, transactionHandle);
}
