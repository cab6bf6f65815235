// The object access, parameter and identity handlers of the Kora3 drive table.
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/ObjectAccessRoad.h"

#include <cstring>
#include <vector>

namespace
{
using H = CKora3DriveHandlers;
using G = CGatewayKMXtoKora3;

constexpr uint32_t kParameterTimeout = 5000;
constexpr uint16_t kStoreObject = 0x2F10;
constexpr uint16_t kRestoreObject = 0x2F11;
constexpr uint8_t kRestoreDefault = 1;
constexpr uint8_t kRestoreFactory = 4;
// Stored least significant byte first, this value spells "save" and the next one "load", the
// signatures CANopen uses to guard its store and restore objects against accidental writes.
constexpr uint32_t kSignatureSave = 0x65766173;
constexpr uint32_t kSignatureLoad = 0x64616F6C;

constexpr uint16_t kDeviceName = 0x1008;
constexpr uint32_t kDeviceNameLength = 256;
// A CANopen expedited transfer carries at most 4 data bytes; this is the size of the second
// attempt in ReadDeviceNameObject.
constexpr uint32_t kExpeditedLength = 4;
constexpr uint16_t kSerialNumber = 0x2004;
constexpr uint32_t kSerialNumberSize = 8;
constexpr uint16_t kDeviceType = 0x1000;
constexpr uint16_t kIdentity = 0x1018;
constexpr uint16_t kStationAddressRegister = 0x0010;
constexpr uint16_t kSiiGeneralCategory = 30;
constexpr uint32_t kSiiGeneralSize = 32;
constexpr size_t kSiiGeneralNameByte = 2;

// The identity value of the handle's stack: SII word over "EtherCAT-CoE", 0x1018 sub otherwise.
int ReadIdentity(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint32_t siiWord, uint8_t subIndex)
{
    // Returns before the command's result is set, so without a manager the caller has just the
    // return value 0 to go by.
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    return H::ReadSiiOrObject(gateway, command, route, siiWord, kIdentity, subIndex, sizeof(uint32_t));
}

// Runs the write with the protocol-stack time-out (and, when asked, the USB time-out object) at
// 5000 ms. Stack settings that cannot be read fail the command without a write; the time-out
// object is raised and put back only when it could be read.
template <class TWrite>
int WithParameterTimeouts(G& gateway, const SDcsRoute& route, bool usbTimeout, bool restoreUsbTimeout,
                          CErrorInfo* errorInfo, TWrite write)
{
    // The settings are read and written as a pair, so the baud rate is fetched only to be handed
    // back unchanged. The manager is used without a null check; callers must test route.dcsManager
    // first.
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    if (!route.dcsManager->GetProtocolStackSettings(route.dcsHandle, &baudrate, &timeout, errorInfo))
    {
        return 0;
    }
    uint16_t usbValue = 0;
    // Remembers whether there is a value to put back. If the object could not be read, usbSaved
    // stays false and it is neither raised nor restored.
    const bool usbSaved = usbTimeout && gateway.ReadInterfaceTimeout(route, &usbValue) != 0;
    // The outcome of raising the time-out is ignored and its error not collected: the write is
    // tried anyway, and errorInfo stays free for the write's own error.
    route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, kParameterTimeout, true, nullptr);
    if (usbSaved)
    {
        gateway.WriteInterfaceTimeout(route, static_cast<uint16_t>(kParameterTimeout));
    }
    const int ok = write();
    // Runs whether the write succeeded or not, so the 5000 ms do not remain in the stack. The
    // write's result was saved beforehand and is what the function returns.
    route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, timeout, true, nullptr);
    if (usbSaved && restoreUsbTimeout)
    {
        gateway.WriteInterfaceTimeout(route, usbValue);
    }
    return ok;
}

// Both restore commands write the same signature to 0x2F11; the subindex selects what is restored.
// With restoreUsbTimeout false, a raised USB time-out object is left at 5000 ms.
int RestoreParameters(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t subIndex,
                      bool restoreUsbTimeout)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const int ok = WithParameterTimeouts(gateway, route, true, restoreUsbTimeout, &errorInfo, [&] {
        return gateway.WriteObjectUInt32(route, kRestoreObject, subIndex, kSignatureLoad, &errorInfo);
    });
    command.SetResult(ok, &errorInfo);
    return ok;
}

// The text up to the first zero byte.
CStdStr TextOf(const std::vector<char>& buffer)
{
    // strnlen stops at the end of the buffer, so text without a zero byte cannot run past it.
    return CStdStr(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())));
}

// Asks for up to 256 bytes first and, if that fails, once more for just 4. A name of at most 4
// characters can thus still be read where the long request is rejected.
int ReadDeviceNameObject(G& gateway, const SDcsRoute& route, CStdStr* name, CErrorInfo* errorInfo)
{
    // The extra byte is never offered to the read and stays 0, so even a name that fills all 256
    // bytes is terminated.
    std::vector<char> buffer(kDeviceNameLength + 1, 0);
    uint32_t bytesRead = 0;
    if (gateway.ReadObject(route, kDeviceName, 0, buffer.data(), kDeviceNameLength, &bytesRead, errorInfo) &&
        bytesRead <= kDeviceNameLength)
    {
        *name = TextOf(buffer);
        return 1;
    }
    std::vector<char> shortBuffer(kExpeditedLength + 1, 0);
    // Forgets the error of the first attempt; otherwise a successful second read would still
    // report it.
    if (errorInfo != nullptr)
    {
        *errorInfo = CErrorInfo();
    }
    if (gateway.ReadObject(route, kDeviceName, 0, shortBuffer.data(), kExpeditedLength, &bytesRead, errorInfo) &&
        bytesRead <= kExpeditedLength)
    {
        *name = TextOf(shortBuffer);
        return 1;
    }
    return 0;
}
}

int CKora3DriveHandlers::GetObject(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // The shared road handles the command; this handler only supplies the reader bound to this
    // gateway and route.
    return CObjectAccessRoad::GetObject(gateway, command, CObjectAccessRoad::ReadObjectOf(gateway, route));
}

int CKora3DriveHandlers::SetObject(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return CObjectAccessRoad::SetObject(
        gateway, command,
        [&](uint16_t index, uint8_t subIndex, const uint8_t* data, uint32_t length, uint32_t* bytesWritten,
            CErrorInfo* errorInfo) {
            return gateway.WriteObjectAnySize(route, index, subIndex, data, length, bytesWritten, errorInfo);
        });
}

int CKora3DriveHandlers::Store(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // The null test has to come first, because the helper uses the manager unchecked. Without a
    // manager the command gets a failed result. The two false arguments leave the USB time-out
    // object alone; only the stack time-out is raised.
    const int ok = route.dcsManager != nullptr && WithParameterTimeouts(gateway, route, false, false, &errorInfo, [&] {
        return gateway.WriteObjectUInt32(route, kStoreObject, 1, kSignatureSave, &errorInfo);
    });
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::Restore(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return RestoreParameters(gateway, command, route, kRestoreDefault, true);
}

int CKora3DriveHandlers::RestoreFactory(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return RestoreParameters(gateway, command, route, kRestoreFactory, false);
}

// Reads the 64-bit number from object 0x2004. ReadSerialNumber is a different command: it returns
// the 32-bit serial number of the identity.
int CKora3DriveHandlers::GetSerialNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint64_t serialNumber = 0;
    uint32_t bytesRead = 0;
    int ok = gateway.ReadObject(route, kSerialNumber, 0, &serialNumber, kSerialNumberSize, &bytesRead, &errorInfo);
    // Fewer than 8 bytes would leave part of the number at 0 and still look valid, so a short read
    // fails and 0 is returned below.
    if (ok && bytesRead != kSerialNumberSize)
    {
        gateway.SetGatewayError(ErrorCode::kBadDataSizeReceived, &errorInfo);
        ok = 0;
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, ok ? serialNumber : 0);
    return ok;
}

int CKora3DriveHandlers::ReadVendorId(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // The 32-bit identity values take two 16-bit SII words each, which is why the word numbers of
    // these four handlers go up by 2 (8, 10, 12, 14) while the subindexes go up by 1.
    return ReadIdentity(gateway, command, route, 8, 1);
}

int CKora3DriveHandlers::ReadProductCode(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadIdentity(gateway, command, route, 10, 2);
}

int CKora3DriveHandlers::ReadRevisionNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadIdentity(gateway, command, route, 12, 3);
}

int CKora3DriveHandlers::ReadSerialNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadIdentity(gateway, command, route, 14, 4);
}

int CKora3DriveHandlers::ReadDeviceType(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t deviceType = 0;
    // The slave information carries no device type.
    const int ok = !G::IsEtherCat(route) &&
                   gateway.ReadValue(route, kDeviceType, 0, sizeof(deviceType), &deviceType, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, ok ? deviceType : 0);
    return ok;
}

// Takes the name from the SII over EtherCAT and from object 0x1008 otherwise.
int CKora3DriveHandlers::ReadDeviceName(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    CStdStr name;
    int ok = 0;
    if (G::IsEtherCat(route))
    {
        uint8_t general[kSiiGeneralSize] = {};
        // Two steps: the general category is read first, because one of its bytes is the number of
        // the string to fetch. Strings are stored separately in the SII and referred to by number.
        ok = gateway.ReadSiiCategory(route, kSiiGeneralCategory, general, kSiiGeneralSize, &errorInfo) &&
             gateway.ReadSiiString(route, general[kSiiGeneralNameByte], &name, &errorInfo);
    }
    else
    {
        ok = ReadDeviceNameObject(gateway, route, &name, &errorInfo);
    }
    // Drops whatever a failed attempt may have left behind, so a failure returns an empty name.
    if (!ok)
    {
        name.clear();
    }
    command.SetResult(ok, &errorInfo);
    // The length is that of the text alone, so the receiver must not expect a terminating zero
    // byte.
    command.SetReturnParameterData(0, name.data(), static_cast<uint32_t>(name.size()));
    return ok;
}

// Reads the station address from ESC register 0x0010. Unlike the identity handlers, it reports a
// missing manager as an internal error in the command's result.
int CKora3DriveHandlers::ReadStationId(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint16_t stationId = 0;
    uint16_t lengthRead = 0;
    int ok = 0;
    if (route.dcsManager == nullptr)
    {
        gateway.SetGatewayError(ErrorCode::kInternal, &errorInfo);
    }
    else
    {
        ok = gateway.DcsReadRegister(route, kStationAddressRegister, sizeof(stationId), &stationId, &lengthRead,
                                     &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, stationId);
    return ok;
}

int CKora3DriveHandlers::WriteStationId(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // The register is 16 bits wide, so higher bits of the input are dropped: 0x10005 writes
    // address 5.
    const auto stationId = static_cast<uint16_t>(Input(command, 0));
    uint16_t lengthWritten = 0;
    int ok = 0;
    if (route.dcsManager == nullptr)
    {
        gateway.SetGatewayError(ErrorCode::kInternal, &errorInfo);
    }
    else
    {
        ok = gateway.DcsWriteRegister(route, kStationAddressRegister, sizeof(stationId), &stationId, &lengthWritten,
                                      &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}
