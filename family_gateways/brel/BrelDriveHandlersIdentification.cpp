// The sensor configuration, identification and set 0x10 handlers of the Brel drive table.
#include "family_gateways/brel/BrelDriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"

#include <cstdint>
#include <initializer_list>

namespace
{
// ReadSensorType, GetMainSensorResolution and GetAxisConfigurationCode read sub-indices 1, 2 and 5
// of this object as 4-byte values.
constexpr uint16_t kSensorConfiguration = 0x3000;
constexpr uint8_t kSensorSelectors = 1;
constexpr uint8_t kArrangement = 2;
constexpr uint8_t kMainSensorResolution = 5;
// The pole pair count, read as one byte, stands in for a resolution when the sensor type is 3.
constexpr uint16_t kMotorData = 0x3001;
constexpr uint8_t kPolePairs = 3;

// Writing 1 here starts the identification and 0 stops it; reading back 1 means it is running. A
// successful one-byte read also serves as the test that the device supports it.
constexpr uint16_t kIdentifyObject = 0x2EC1;
constexpr uint8_t kIdentifySub = 2;
// The two words differ only in bit 4 (0x000F to 0x001F), so writing them in this order raises that
// bit from 0 to 1.
constexpr uint16_t kControlwordEnableOperation = 0x000F;
constexpr uint16_t kControlwordStart = 0x001F;

// Values of input 0. Not every handler takes all four: kModeBoth is a bad parameter for
// IsIdentifySupported and StartIdentify, kModeLss for IsIdentifying.
constexpr uint8_t kModeAny = 1;
constexpr uint8_t kModeLss = 2;
constexpr uint8_t kModeObject = 3;
constexpr uint8_t kModeBoth = 4;

// In an NMT service, node 0 addresses all nodes of the network.
constexpr uint16_t kAllNodes = 0;
constexpr uint16_t kNmtStopRemoteNode = 0x02;
constexpr uint16_t kNmtEnterPreOperational = 0x80;
// The selective switch uses four consecutive specifiers, 0x40 to 0x43, one for each part of the
// identity; 0x44 is the answer of the device that matches all of them.
constexpr uint8_t kLssSwitchGlobal = 0x04;
constexpr uint8_t kLssSwitchSelectiveVendor = 0x40;
constexpr uint8_t kLssSwitchSelectiveAnswer = 0x44;
constexpr uint16_t kLssFlushTimeout = 10;
constexpr int kLssFlushLimit = 128;
constexpr uint32_t kLssAnswerDelay = 100;

using G = CBrelDriveHandlers::G;
using T = CTorvDriveHandlers;

// One exact-size read without an error of its own: the value, or false.
bool ReadQuiet(CGatewayKMXtoBrel& gateway, const SDcsRoute& route, uint16_t index, uint8_t subIndex, uint32_t size,
               uint64_t* value)
{
    // The null error info keeps a failed probe out of the caller's error, so callers can try
    // another object or report an earlier error.
    return gateway.ReadValue(route, index, subIndex, size, value, nullptr) != 0;
}

// The type of a sensor whose configuration word tells one of two kinds by its low bits.
bool TypeByBits(CGatewayKMXtoBrel& gateway, const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                uint64_t mask, uint32_t whenSet, uint32_t whenClear, uint32_t* sensorType)
{
    // With mask 0x3, whenSet 1 and whenClear 2, a word of 0x0001 gives type 1 and a word of 0x0004
    // gives type 2. The output stays untouched when the read fails.
    uint64_t value = 0;
    if (!ReadQuiet(gateway, route, index, subIndex, 2, &value))
    {
        return false;
    }
    *sensorType = (value & mask) != 0 ? whenSet : whenClear;
    return true;
}

// Decides by the name of the protocol stack, which must be exactly "CANopen". A route without a
// manager is an internal error, another stack an unsupported function.
bool IsLssIdentifyAvailable(const SDcsRoute& route, G& gateway, CErrorInfo* errorInfo)
{
    CStdStr stackName;
    if (route.dcsManager == nullptr)
    {
        gateway.SetGatewayError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    if (route.dcsManager->GetProtocolStackName(route.dcsHandle, &stackName, nullptr) && stackName == "CANopen")
    {
        return true;
    }
    gateway.SetGatewayError(ErrorCode::kFunctionNotSupported, errorInfo);
    return false;
}

// Probes by reading the identify object. Any failed read, whatever its cause, is reported as an
// unsupported function, because the read's own error is dropped.
bool IsObjectIdentifyAvailable(const SDcsRoute& route, G& gateway, CErrorInfo* errorInfo)
{
    uint64_t value = 0;
    if (gateway.ReadValue(route, kIdentifyObject, kIdentifySub, 1, &value, nullptr))
    {
        return true;
    }
    gateway.SetGatewayError(ErrorCode::kFunctionNotSupported, errorInfo);
    return false;
}

int WriteIdentifyObject(G& gateway, const SDcsRoute& route, uint8_t value, CErrorInfo* errorInfo)
{
    return gateway.WriteObjectUInt8(route, kIdentifyObject, kIdentifySub, value, errorInfo);
}

// Lays out one LSS frame: the specifier, the value with its low byte first, then zeros. Specifier
// 0x40 with 0x12345678 gives 40 78 56 34 12 00 00 00.
void LssFrame(uint8_t commandSpecifier, uint32_t value, uint8_t (&frame)[CGatewayKMXtoBrel::kLssFrameLength])
{
    frame[0] = commandSpecifier;
    for (int position = 0; position < 4; ++position)
    {
        frame[1 + position] = static_cast<uint8_t>(value >> (8 * position));
    }
    frame[5] = frame[6] = frame[7] = 0;
}

// Reads LSS frames until none is left; false when frames keep coming.
bool FlushLssFrames(CGatewayKMXtoBrel& gateway, const SDcsRoute& route)
{
    // The limit keeps a busy bus from holding the command here: after 128 frames in a row the
    // flush gives up without another read. A read that fails for any reason counts as an empty
    // queue.
    for (int count = 0; count < kLssFlushLimit; ++count)
    {
        uint8_t frame[CGatewayKMXtoBrel::kLssFrameLength] = {};
        if (!gateway.DcsReadLSSFrame(route, kLssFlushTimeout, frame, nullptr))
        {
            return true;
        }
        CDvxClock::Sleep(0);
    }
    return false;
}

// Stops every node, selects the device by its identity and waits for its answer; on a failure
// the nodes go to pre-operational.
int LssIdentifyStart(CGatewayKMXtoBrel& gateway, const SDcsRoute& route, const uint32_t (&identity)[4],
                     uint16_t timeout, CErrorInfo* errorInfo)
{
    // The result is not checked, so the selection goes on even if this service could not be sent.
    gateway.DcsSendNMTService(route, kAllNodes, kNmtStopRemoteNode, nullptr);
    // Old frames have to go before the selection, because the next frame read after it is taken as
    // the device's answer.
    int ok = FlushLssFrames(gateway, route) ? 1 : 0;
    uint8_t frame[CGatewayKMXtoBrel::kLssFrameLength] = {};
    // Positions 0 to 3 send specifiers 0x40 to 0x43 with the vendor id, product code, revision
    // number and serial number, in the order LSS prescribes. The first failed send ends the loop.
    for (uint8_t position = 0; ok && position < 4; ++position)
    {
        LssFrame(static_cast<uint8_t>(kLssSwitchSelectiveVendor + position), identity[position], frame);
        ok = gateway.DcsSendLSSFrame(route, frame, errorInfo);
    }
    if (ok)
    {
        // Leaves the device time to answer before the single read below; a frame with a specifier
        // other than 0x44 counts as a failure.
        CDvxClock::Sleep(kLssAnswerDelay);
        ok = gateway.DcsReadLSSFrame(route, timeout, frame, errorInfo) && frame[0] == kLssSwitchSelectiveAnswer;
    }
    // Takes back the stop sent at the beginning. The null error info keeps the error of the failed
    // step. After a success the nodes stay stopped until LssIdentifyStop moves them on.
    if (!ok)
    {
        gateway.DcsSendNMTService(route, kAllNodes, kNmtEnterPreOperational, nullptr);
    }
    return ok;
}

// Counterpart of LssIdentifyStart: the global switch with mode 0 returns the devices to the LSS
// waiting state, then all nodes go to pre-operational. If the switch cannot be sent, the NMT
// service is not sent either.
int LssIdentifyStop(CGatewayKMXtoBrel& gateway, const SDcsRoute& route, CErrorInfo* errorInfo)
{
    uint8_t frame[CGatewayKMXtoBrel::kLssFrameLength] = {};
    LssFrame(kLssSwitchGlobal, 0, frame);
    return gateway.DcsSendLSSFrame(route, frame, errorInfo) &&
           gateway.DcsSendNMTService(route, kAllNodes, kNmtEnterPreOperational, errorInfo);
}

uint8_t IdentifyMode(const CCommandRoot& command)
{
    return static_cast<uint8_t>(T::Input(command, 0));
}
}

// --- Sensor configuration.

bool CBrelDriveHandlers::ReadSensorType(CGatewayKMXtoBrel& gateway, const SDcsRoute& route, uint32_t* sensorType)
{
    // Works in two or three reads: the arrangement picks which byte of the selectors counts, that
    // byte picks the type or a sensor object, and the low bits of that object settle the remaining
    // choice.
    uint64_t arrangement = 0;
    uint64_t selectors = 0;
    if (!ReadQuiet(gateway, route, kSensorConfiguration, kArrangement, 4, &arrangement) ||
        !ReadQuiet(gateway, route, kSensorConfiguration, kSensorSelectors, 4, &selectors))
    {
        return false;
    }
    // Bits 16 to 19 choose the selector byte: 1 takes byte 0, 2 takes byte 1, 3 takes byte 2. For
    // example, arrangement 0x00020000 with selectors 0x00000100 leads to object 0x3010, whose low
    // two bits decide between types 1 and 2.
    switch ((arrangement >> 16) & 0xF)
    {
    case 1:
        switch (selectors & 0xFF)
        {
        case 0x00:
            *sensorType = 0;
            return true;
        case 0x10:
            *sensorType = 3;
            return true;
        default:
            return false;
        }
    case 2:
        switch ((selectors >> 8) & 0xFF)
        {
        case 0:
            *sensorType = 0;
            return true;
        case 1:
            return TypeByBits(gateway, route, 0x3010, 2, 0x3, 1, 2, sensorType);
        case 3:
            // Here four bits count: any of them set gives type 5, none gives type 4.
            return TypeByBits(gateway, route, 0x3012, 3, 0xF, 5, 4, sensorType);
        case 6:
            // With mask 0 both outcomes are 12, so the read only checks that object 0x3013
            // answers.
            return TypeByBits(gateway, route, 0x3013, 3, 0, 12, 12, sensorType);
        case 9:
            return TypeByBits(gateway, route, 0x3019, 2, 0x3, 10, 11, sensorType);
        default:
            return false;
        }
    case 3:
        switch ((selectors >> 16) & 0xFF)
        {
        case 0:
            *sensorType = 0;
            return true;
        case 1:
            return TypeByBits(gateway, route, 0x3020, 2, 0x3, 6, 7, sensorType);
        default:
            return false;
        }
    default:
        return false;
    }
}

// Multiplies a count from the sensor's object by a factor: 500 in 0x3010 gives 500 * 4 = 2000
// increments, and 7 pole pairs for type 3 give 7 * 6 = 42. Types 0, 4, 5 and 12 have no entry and
// answer false.
bool CBrelDriveHandlers::ReadResolutionBySensorType(CGatewayKMXtoBrel& gateway, const SDcsRoute& route,
                                                    uint32_t sensorType, uint32_t* resolution)
{
    // These defaults fit the encoder objects, a 4-byte count at sub-index 1; only type 3 replaces
    // them all.
    uint16_t index = 0;
    uint8_t subIndex = 1;
    uint32_t size = 4;
    uint32_t factor = 4;
    switch (sensorType)
    {
    case 1:
    case 2:
        index = 0x3010;
        break;
    case 3:
        index = kMotorData;
        subIndex = kPolePairs;
        size = 1;
        factor = 6;
        break;
    case 6:
    case 7:
        index = 0x3020;
        break;
    case 10:
    case 11:
        index = 0x3019;
        break;
    default:
        return false;
    }
    uint64_t value = 0;
    if (!ReadQuiet(gateway, route, index, subIndex, size, &value))
    {
        return false;
    }
    *resolution = static_cast<uint32_t>(value * factor);
    return true;
}

// The return is 0 both for type 0 and for a failure, so a caller has to look at the result to tell
// them apart.
int CBrelDriveHandlers::GetSensorType(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint32_t sensorType = 0;
    const int ok = ReadSensorType(Brel(gateway), route, &sensorType) ? 1 : 0;
    Finish(command, ok, errorInfo);
    T::SetReturn(command, 0, ok ? sensorType : 0);
    return ok;
}

// Asks 0x3000 for the resolution first and derives it from the sensor type only when that read
// fails. The fallback reads quietly, so if it fails too, the command carries the error of the
// first read.
int CBrelDriveHandlers::GetMainSensorResolution(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint64_t resolution = 0;
    int ok = gateway.ReadValue(route, kSensorConfiguration, kMainSensorResolution, 4, &resolution, &errorInfo);
    if (!ok)
    {
        uint32_t sensorType = 0;
        uint32_t bySensor = 0;
        ok = ReadSensorType(Brel(gateway), route, &sensorType) &&
             ReadResolutionBySensorType(Brel(gateway), route, sensorType, &bySensor);
        resolution = ok ? bySensor : 0;
    }
    Finish(command, ok, errorInfo);
    T::SetReturn(command, 0, resolution);
    return ok;
}

int CBrelDriveHandlers::GetFixedMeasureMethod(G&, CCommandRoot& command, const SDcsRoute&)
{
    CErrorInfo errorInfo;
    Finish(command, 1, errorInfo);
    T::SetReturn(command, 0, 1);
    return 1;
}

// --- Identification.

int CBrelDriveHandlers::IsIdentifySupported(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // Missing support is an answer and not a failure: the command succeeds and returns 0. It fails
    // only for a mode outside the three cases.
    CErrorInfo errorInfo;
    bool supported = false;
    int ok = 1;
    switch (IdentifyMode(command))
    {
    case kModeAny:
        supported = IsObjectIdentifyAvailable(route, gateway, &errorInfo) ||
                    IsLssIdentifyAvailable(route, gateway, nullptr);
        break;
    case kModeLss:
        supported = IsLssIdentifyAvailable(route, gateway, &errorInfo);
        break;
    case kModeObject:
        supported = IsObjectIdentifyAvailable(route, gateway, &errorInfo);
        break;
    default:
        gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        ok = 0;
        break;
    }
    Finish(command, ok, errorInfo);
    T::SetReturn(command, 0, supported ? 1 : 0);
    return ok;
}

// Input 0 is the mode, inputs 1 to 4 the identity and input 5 the answer timeout; identity and
// timeout matter only for LSS. kModeAny prefers the identify object and turns to LSS only when the
// object does not answer. Once it has answered, a failed write is final.
int CBrelDriveHandlers::StartIdentify(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const uint32_t identity[4] = {static_cast<uint32_t>(T::Input(command, 1)), static_cast<uint32_t>(T::Input(command, 2)),
                                  static_cast<uint32_t>(T::Input(command, 3)), static_cast<uint32_t>(T::Input(command, 4))};
    const auto timeout = static_cast<uint16_t>(T::Input(command, 5));
    const uint8_t mode = IdentifyMode(command);
    int ok = 0;
    if (mode == kModeObject || mode == kModeAny)
    {
        // A separate error info, so that in kModeAny the failed probe leaves no error behind for
        // the LSS attempt.
        CErrorInfo probe;
        if (IsObjectIdentifyAvailable(route, gateway, &probe))
        {
            ok = WriteIdentifyObject(gateway, route, 1, &errorInfo);
            return Finish(command, ok, errorInfo);
        }
        // Without LSS to fall back on, the probe's error becomes the command's error.
        if (mode == kModeObject)
        {
            return Finish(command, 0, probe);
        }
    }
    if (mode == kModeLss || mode == kModeAny)
    {
        ok = IsLssIdentifyAvailable(route, gateway, &errorInfo) &&
             LssIdentifyStart(Brel(gateway), route, identity, timeout, &errorInfo);
    }
    else
    {
        gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

// Mirrors StartIdentify: kModeAny repeats the same choice, object first and LSS only if the object
// does not answer, so it stops by the way that was used to start.
int CBrelDriveHandlers::StopIdentify(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const uint8_t mode = IdentifyMode(command);
    int ok = 0;
    switch (mode)
    {
    case kModeAny:
    case kModeObject:
        if (IsObjectIdentifyAvailable(route, gateway, &errorInfo))
        {
            ok = WriteIdentifyObject(gateway, route, 0, &errorInfo);
        }
        else if (mode == kModeAny)
        {
            // Drops the error of the object probe, so that only the LSS attempt can set one.
            errorInfo = CErrorInfo();
            ok = IsLssIdentifyAvailable(route, gateway, &errorInfo) && LssIdentifyStop(Brel(gateway), route, &errorInfo);
        }
        break;
    case kModeLss:
        ok = IsLssIdentifyAvailable(route, gateway, &errorInfo) && LssIdentifyStop(Brel(gateway), route, &errorInfo);
        break;
    case kModeBoth:
    {
        const bool objectStopped =
            IsObjectIdentifyAvailable(route, gateway, &errorInfo) && WriteIdentifyObject(gateway, route, 0, &errorInfo);
        // Has its own error info, so that a stack without LSS does not overwrite the error of the
        // object stop.
        CErrorInfo lssProbe;
        if (IsLssIdentifyAvailable(route, gateway, &lssProbe))
        {
            ok = objectStopped || LssIdentifyStop(Brel(gateway), route, &errorInfo);
        }
        else
        {
            ok = objectStopped;
        }
        break;
    }
    default:
        gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        break;
    }
    return Finish(command, ok, errorInfo);
}

int CBrelDriveHandlers::IsIdentifying(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    // Input 5 replaces the stack timeout for the length of this query. The old settings are read
    // first, and the baud rate is handed back unchanged because both are set in one call.
    CErrorInfo errorInfo;
    uint32_t baudrate = 0;
    uint32_t stackTimeout = 0;
    const bool saved =
        route.dcsManager->GetProtocolStackSettings(route.dcsHandle, &baudrate, &stackTimeout, nullptr);
    if (saved)
    {
        route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate,
                                                   static_cast<uint32_t>(T::Input(command, 5)), true, nullptr);
    }
    const uint8_t mode = IdentifyMode(command);
    bool identifying = false;
    int ok = 0;
    // Only the identify object can tell whether identification is running, so these three modes
    // read it and kModeLss is refused as a bad parameter.
    if (mode == kModeAny || mode == kModeBoth || mode == kModeObject)
    {
        uint64_t value = 0;
        identifying = gateway.ReadValue(route, kIdentifyObject, kIdentifySub, 1, &value, &errorInfo) && value == 1;
        // In kModeObject a failed read still succeeds and answers 0, not identifying; in the other
        // two modes a read error fails the command.
        ok = mode == kModeObject || errorInfo.GetErrorCode() == ErrorCode::kNoError;
    }
    else
    {
        gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    Finish(command, ok, errorInfo);
    T::SetReturn(command, 0, identifying ? 1 : 0);
    // Puts the old timeout back. Every path that changed it comes through here, so an early return
    // added above would leave the query's timeout in force.
    if (saved)
    {
        route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, stackTimeout, true, nullptr);
    }
    return ok;
}

// --- Set 0x10.

int CBrelDriveHandlers::GetAxisConfigurationCode(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // Translates bits 4 to 7 of the arrangement: 1 gives 0x01 and 8 gives 0x21, so 0x00000080
    // answers 0x21. Another value leaves the code at 0 and fails the command; a failed read does
    // the same, since the arrangement is still 0.
    CErrorInfo errorInfo;
    uint64_t arrangement = 0;
    const int read = gateway.ReadValue(route, kSensorConfiguration, kArrangement, 4, &arrangement, &errorInfo);
    uint8_t code = 0;
    switch ((arrangement >> 4) & 0xF)
    {
    case 1:
        code = 0x01;
        break;
    case 8:
        code = 0x21;
        break;
    default:
        break;
    }
    const int ok = read && code != 0;
    Finish(command, ok, errorInfo);
    // An unknown arrangement that was read still returns its 0; after a failed read no return is
    // set.
    if (read)
    {
        T::SetReturn(command, 0, code);
    }
    return ok;
}

// Writes the controlword with bit 4 clear and then with it set, so the drive sees a rising edge
// even if the bit was already set. The second write is skipped when the first fails.
int CBrelDriveHandlers::SetStartBit(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok =
        gateway.WriteObjectUInt16(route, CiA402Object::kControlword, 0, kControlwordEnableOperation, &errorInfo) &&
        gateway.WriteObjectUInt16(route, CiA402Object::kControlword, 0, kControlwordStart, &errorInfo);
    return Finish(command, ok, errorInfo);
}

// Statusword 0x1637 answers 1 and 0x0637 answers 0; the return is set only after a successful
// read.
int CBrelDriveHandlers::GetStatusBit12(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint16_t statusword = 0;
    const int ok = gateway.ReadUInt16(route, CiA402Object::kStatusword, 0, &statusword, &errorInfo);
    Finish(command, ok, errorInfo);
    if (ok)
    {
        T::SetReturn(command, 0, (statusword >> 12) & 1U);
    }
    return ok;
}
