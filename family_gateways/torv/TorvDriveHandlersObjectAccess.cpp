// The object access, parameter, reset, error and identity handlers of the Torv drive table.
#include "family_gateways/torv/TorvDriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/od/CiA402Objects.h"
#include "family_gateways/ObjectAccessRoad.h"

#include <array>
#include <cstring>
#include <vector>

namespace
{
constexpr uint16_t kDeviceName = 0x1008;
constexpr uint32_t kDeviceNameLength = 256;
constexpr uint32_t kExpeditedLength = 4;
constexpr uint16_t kErrorField = 0x1003;
constexpr uint16_t kIdentity = 0x1018;
constexpr uint8_t kProductCode = 2;
constexpr uint8_t kRevisionNumber = 3;

using G = CGatewayKMXtoTorvFamily;
using H = CTorvDriveHandlers;

// The restore of stored (or factory) parameters, then the reset that makes the device take them.
int RestoreAndReset(G& gateway, CCommandRoot& command, const SDcsRoute& route, bool factory)
{
    CErrorInfo errorInfo;
    // The && skips the reset when the restore fails, so errorInfo then carries what the restore
    // reported. The result is 1 when both steps succeeded and 0 otherwise.
    const int ok =
        gateway.RestoreDefaultParameters(route, factory, &errorInfo) && gateway.ResetDevice(route, true, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}
}

int CTorvDriveHandlers::GetObject(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // ReadObjectOf binds the gateway and the route into the reader that the shared road gets, so
    // the road itself needs no knowledge of the route.
    return CObjectAccessRoad::GetObject(gateway, command, CObjectAccessRoad::ReadObjectOf(gateway, route));
}

int CTorvDriveHandlers::SetObject(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // The shared road gets the write as a lambda. It captures gateway and route by reference, so
    // it must not be kept or called after this handler has returned.
    return CObjectAccessRoad::SetObject(
        gateway, command,
        [&](uint16_t index, uint8_t subIndex, const uint8_t* data, uint32_t length, uint32_t* bytesWritten,
            CErrorInfo* errorInfo) {
            return gateway.WriteObject(route, index, subIndex, data, length, bytesWritten, errorInfo);
        });
}

int CTorvDriveHandlers::Restore(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // The flag picks the stored parameters here and the factory ones in RestoreFactory; the reset
    // that follows is the same for both.
    return RestoreAndReset(gateway, command, route, false);
}

int CTorvDriveHandlers::RestoreFactory(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return RestoreAndReset(gateway, command, route, true);
}

int CTorvDriveHandlers::Store(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // The command goes along with the call because StoreParameters works on it too. The false is
    // what sets this handler apart from StoreAs, which passes true.
    const int ok = gateway.StoreParameters(route, &command, false, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::StoreAs(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = gateway.StoreParameters(route, &command, true, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::Load(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = gateway.LoadParameterSet(route, &command, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::GetVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint64_t productCode = 0;
    uint64_t revisionNumber = 0;
    // Both values are 4-byte reads of the identity object. When the first fails the second is
    // skipped, and revisionNumber keeps its initial 0.
    const int ok = gateway.ReadValue(route, kIdentity, kProductCode, 4, &productCode, &errorInfo) &&
                   gateway.ReadValue(route, kIdentity, kRevisionNumber, 4, &revisionNumber, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // The two values are split into 16-bit halves and interleaved: returns 0 and 2 come from the
    // product code, 1 and 3 from the revision number. A product code of 0x12345678 gives 0x1234 in
    // return 0 and 0x5678 in return 2. The returns are set after a failed read as well.
    SetReturn(command, 0, productCode >> 16);
    SetReturn(command, 1, revisionNumber >> 16);
    SetReturn(command, 2, productCode & 0xFFFF);
    SetReturn(command, 3, revisionNumber & 0xFFFF);
    return ok;
}

int CTorvDriveHandlers::ResetDevice(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // A non-zero input 0 becomes true, the value RestoreAndReset passes for its own reset.
    const int ok = gateway.ResetDevice(route, Input(command, 0) != 0, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::WaitForReboot(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = gateway.WaitForReboot(route, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::GetDeviceErrorCode(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint64_t code = 0;
    // Input 0 is the subindex within the error field, so the caller picks which entry is read; the
    // cast keeps its low 8 bits.
    const int ok =
        gateway.ReadValue(route, kErrorField, static_cast<uint8_t>(Input(command, 0)), 4, &code, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    return ok;
}

int CTorvDriveHandlers::ReadDeviceName(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // The name comes segmented first; a device that refuses that gets the expedited read of 4
    // bytes.
    std::array<char, kDeviceNameLength + 1> buffer{};
    // The buffer has one byte more than the longest read, so a name of 256 bytes is still followed
    // by a zero.
    uint32_t bytesRead = 0;
    // A reported length above 256 counts as a failure too, because bytesRead later bounds the scan
    // of the buffer.
    int ok = gateway.ReadObject(route, kDeviceName, 0, buffer.data(), kDeviceNameLength, &bytesRead, &errorInfo) &&
             bytesRead <= kDeviceNameLength;
    if (!ok)
    {
        // Clears what the refused read may have left, so that none of it ends up behind the 4
        // bytes of the second try.
        buffer.fill(0);
        ok = gateway.ReadObject(route, kDeviceName, 0, buffer.data(), kExpeditedLength, &bytesRead, &errorInfo);
    }
    CStdStr name;
    if (ok)
    {
        // The name ends at the first zero or after bytesRead bytes, whichever comes first: the 4
        // bytes 'A', 'B', 0, 0 give a name of length 2.
        name.assign(buffer.data(), strnlen(buffer.data(), bytesRead));
    }
    command.SetResult(ok, &errorInfo);
    // After a failure the name is still empty, so the return parameter gets length 0.
    command.SetReturnParameterData(0, name.data(), static_cast<uint32_t>(name.size()));
    return ok;
}
