/*
 * Reads and writes device registers by sending single EtherCAT datagrams through a protocol stack
 * manager, and works out which address such a datagram should use. The four Process methods differ
 * only in the command object and code they pass to ProcessDatagram, which fills in the parameters,
 * executes the command and copies the answer out. The layer settings and the timeout live in those
 * command objects, so they have to be set before a request that relies on them. Datagram indexes
 * come from counters shared by all instances of the same gateway class. The address helpers ask
 * the command's own settings first and the gateway's second.
 */
#include "protocol/EtherCatEscRegisterRequests.h"

#include "core/command/SettingLookup.h"
#include "core/gateway/Gateway.h"
#include "protocol/ProtocolStackManager.h"

#include <array>
#include <atomic>
#include <vector>

namespace
{
constexpr uint8_t kFirstIndex = 0x80;

// Parameters of APRD, APWR, FPRD and FPWR.
constexpr int kCmd = 0;
constexpr int kIdx = 1;
// From here on the numbers fit only the commands with separate ADP and ADO; LRD and LWR have a
// single address field, which moves everything behind it down by one.
constexpr int kAdp = 2;
constexpr int kAdo = 3;
constexpr int kLen = 4;
// Index 5, the "C, NEXT, IRQ" field, has no constant of its own and is written as kLen + 1.
constexpr int kData = 6;
constexpr int kWorkingCounter = 7;

std::atomic<uint8_t>& Counter(EEtherCatGatewayClass gatewayClass)
{
    // One counter per gateway class, starting at zero and kept for the life of the program. The
    // enum value is the subscript, so the classes must be numbered 0 to 2, and a further class
    // needs a larger array.
    static std::array<std::atomic<uint8_t>, 3> counters{};
    return counters[static_cast<size_t>(gatewayClass)];
}

// An address setting, looked up on every request: in the command's layer-3 settings and in the
// gateway's own, each through a lookup that keeps the entry's place in its set.
struct SAddressSetting
{
    explicit SAddressSetting(const char* name) : inCommand(name), inGateway(name) {}

    // Two lookups, because a place remembered for one set says nothing about the other.
    CSettingLookup inCommand;
    CSettingLookup inGateway;
};

const SAddressSetting& StationIdSetting()
{
    // Static, so that the remembered place carries over from one request to the next.
    static const SAddressSetting setting("StationId");
    return setting;
}

const SAddressSetting& PositionAddrSetting()
{
    static const SAddressSetting setting("PositionAddr");
    return setting;
}

// The command's layer-3 value of that name (exactly 2 bytes).
bool GetCommandAddress(const CCommandRoot* command, const SAddressSetting& setting, uint16_t* address)
{
    // Without a command this is simply "not found", which sends the callers on to the gateway's
    // setting.
    return command != nullptr &&
           command->GetLayerParameter(Layer::Device, setting.inCommand, address, sizeof(*address));
}

bool GetSettingAddress(const CGateway& gateway, const SAddressSetting& setting, uint16_t* address)
{
    return gateway.GetParameterValue(setting.inGateway, address, sizeof(*address), nullptr);
}
}

CEtherCatEscRegisterRequests::CEtherCatEscRegisterRequests(EEtherCatGatewayClass gatewayClass)
    : m_class(gatewayClass)
{
}

CEtherCatEscRegisterRequests::~CEtherCatEscRegisterRequests() = default;

// Advances the shared counter atomically and returns the new value, which lies between 0x80 and
// 0xFF.
uint8_t CEtherCatEscRegisterRequests::NextDatagramIndex(EEtherCatGatewayClass gatewayClass)
{
    std::atomic<uint8_t>& counter = Counter(gatewayClass);
    uint8_t current = counter.load();
    uint8_t next = 0;
    // When another thread has changed the counter in between, the exchange fails and reloads
    // current, so next is worked out again from the fresh value.
    do
    {
        // The cast wraps 0xFF + 1 to 0, and the next line lifts that to 0x80. The initial 0 also
        // leads to 0x80, by way of 1.
        next = static_cast<uint8_t>(current + 1);
        next = next < kFirstIndex ? kFirstIndex : next;
    } while (!counter.compare_exchange_weak(current, next));
    return next;
}

void CEtherCatEscRegisterRequests::StoreDatagramIndex(EEtherCatGatewayClass gatewayClass, uint8_t index)
{
    Counter(gatewayClass).store(index);
}

void CEtherCatEscRegisterRequests::SetLayerParameterStack(const CLayerParameterStack& stack)
{
    // Iterates over pointers so that the member commands themselves are changed and not copies of
    // them.
    for (CCommand_PS_EtherCAT* command : {&m_aprd, &m_apwr, &m_fprd, &m_fpwr})
    {
        command->SetLayerParameterStack(stack);
    }
}

void CEtherCatEscRegisterRequests::SetTimeout(uint32_t timeout)
{
    for (CCommand_PS_EtherCAT* command : {&m_aprd, &m_apwr, &m_fprd, &m_fpwr})
    {
        command->SetTimeout(timeout);
    }
}

bool CEtherCatEscRegisterRequests::ProcessAprd(CProtocolStackManager* manager, uint32_t psHandle,
                                               uintptr_t transactionHandle, uint16_t address, uint16_t registerOffset,
                                               uint16_t length, uint8_t* buffer, uint16_t* returnedLength,
                                               CErrorInfo* errorInfo)
{
    // The code repeats the low byte of the command id (kAprd is 0x00040001) and is sent as CMD, so
    // command object and number must be changed together. The same holds for 2, 4 and 5 below.
    return ProcessDatagram(m_aprd, 1, manager, psHandle, transactionHandle, address, registerOffset, length, buffer,
                           returnedLength, errorInfo);
}

bool CEtherCatEscRegisterRequests::ProcessApwr(CProtocolStackManager* manager, uint32_t psHandle,
                                               uintptr_t transactionHandle, uint16_t address, uint16_t registerOffset,
                                               uint16_t length, uint8_t* buffer, uint16_t* returnedLength,
                                               CErrorInfo* errorInfo)
{
    // The buffer supplies the data to write but is also the target for the answer's data, so it
    // must be writable and may differ afterwards.
    return ProcessDatagram(m_apwr, 2, manager, psHandle, transactionHandle, address, registerOffset, length, buffer,
                           returnedLength, errorInfo);
}

bool CEtherCatEscRegisterRequests::ProcessFprd(CProtocolStackManager* manager, uint32_t psHandle,
                                               uintptr_t transactionHandle, uint16_t address, uint16_t registerOffset,
                                               uint16_t length, uint8_t* buffer, uint16_t* returnedLength,
                                               CErrorInfo* errorInfo)
{
    return ProcessDatagram(m_fprd, 4, manager, psHandle, transactionHandle, address, registerOffset, length, buffer,
                           returnedLength, errorInfo);
}

bool CEtherCatEscRegisterRequests::ProcessFpwr(CProtocolStackManager* manager, uint32_t psHandle,
                                               uintptr_t transactionHandle, uint16_t address, uint16_t registerOffset,
                                               uint16_t length, uint8_t* buffer, uint16_t* returnedLength,
                                               CErrorInfo* errorInfo)
{
    return ProcessDatagram(m_fpwr, 5, manager, psHandle, transactionHandle, address, registerOffset, length, buffer,
                           returnedLength, errorInfo);
}

bool CEtherCatEscRegisterRequests::ProcessDatagram(CCommand_PS_EtherCAT& command, uint8_t commandCode,
                                                   CProtocolStackManager* manager, uint32_t psHandle,
                                                   uintptr_t transactionHandle, uint16_t address,
                                                   uint16_t registerOffset, uint16_t length, uint8_t* buffer,
                                                   uint16_t* returnedLength, CErrorInfo* errorInfo)
{
    // A null buffer is accepted only with length 0. This exit comes before an index is drawn and
    // leaves returnedLength and errorInfo as they were.
    if (manager == nullptr || (buffer == nullptr && length != 0))
    {
        return false;
    }
    const uint8_t index = NextDatagramIndex(m_class);
    // The command object is reused from request to request, so the status of the previous one must
    // not be mistaken for this one's.
    command.ResetStatus();
    const uint16_t noFlags = 0;
    const uint16_t noCounter = 0;
    command.SetParameterData(kCmd, &commandCode, sizeof(commandCode));
    command.SetParameterData(kIdx, &index, sizeof(index));
    command.SetParameterData(kAdp, &address, sizeof(address));
    command.SetParameterData(kAdo, &registerOffset, sizeof(registerOffset));
    command.SetParameterData(kLen, &length, sizeof(length));
    command.SetParameterData(kLen + 1, &noFlags, sizeof(noFlags));
    // Uses the same length as the LEN parameter above, so the announced and the supplied size
    // agree.
    command.SetParameterData(kData, buffer, length);
    command.SetParameterData(kWorkingCounter, &noCounter, sizeof(noCounter));
    // Success needs both a completed call and a successful command status. The result is only kept
    // here: the steps below run after a failure as well, so the caller still gets the length and
    // the error details.
    const bool result = manager->ExecuteCommand(&command, psHandle, transactionHandle) &&
                        command.GetStatus() == CommandStatus::Successful;
    // Starts as the sent index, so there is a sensible value to store if the answer supplies none.
    uint8_t answeredIndex = index;
    command.GetReturnParameterData(kIdx, &answeredIndex, sizeof(answeredIndex));
    // Lets the numbering go on from the answer: after an answered 0x90 the next request gets 0x91.
    // An answered value below 0x7F is lifted to 0x80 on the next draw.
    StoreDatagramIndex(m_class, answeredIndex);
    uint16_t answeredLength = length;
    command.GetReturnParameterData(kLen, &answeredLength, sizeof(answeredLength));
    if (returnedLength != nullptr)
    {
        *returnedLength = answeredLength;
    }
    if (length != 0)
    {
        // The size passed is the requested length, not the answered one, so the caller's buffer
        // must hold length bytes.
        command.GetReturnParameterData(kData, buffer, length);
    }
    if (errorInfo != nullptr)
    {
        command.GetErrorInfo(errorInfo);
    }
    return result;
}

bool CEtherCatEscRegisterRequests::GetStationId(const CGateway& gateway, const CCommandRoot* command,
                                                uint16_t* address)
{
    uint16_t value = 0;
    // The gateway is asked only when the command has no such setting. A StationId of 0 in the
    // command therefore ends the search, even if the gateway has another value.
    if (!GetCommandAddress(command, StationIdSetting(), &value) &&
        !GetSettingAddress(gateway, StationIdSetting(), &value))
    {
        return false;
    }
    if (address != nullptr)
    {
        *address = value;
    }
    // Zero does not count as a station address: the result is false, although the 0 has already
    // been written to the caller's variable.
    return value != 0;
}

bool CEtherCatEscRegisterRequests::GetPositionAddr(const CGateway& gateway, const CCommandRoot* command,
                                                   uint16_t* address)
{
    uint16_t value = 0;
    if (!GetCommandAddress(command, PositionAddrSetting(), &value) &&
        !GetSettingAddress(gateway, PositionAddrSetting(), &value))
    {
        return false;
    }
    if (address != nullptr)
    {
        *address = value;
    }
    // Unlike the station id, a position of 0 is a valid result.
    return true;
}

// Chooses between station and position addressing; the first source that matches wins, so at most
// one flag is set. Any setting in the command outranks both of the gateway's, and within each
// source the station id comes before the position.
bool CEtherCatEscRegisterRequests::SelectAddressing(const CGateway& gateway, const CCommandRoot& command,
                                                    int* station, int* position, uint16_t* address)
{
    int stationFlag = 0;
    int positionFlag = 0;
    uint16_t value = 0;
    // Here the mere presence of the setting decides, so a StationId of 0 in the command still
    // selects station addressing.
    if (GetCommandAddress(&command, StationIdSetting(), &value))
    {
        stationFlag = 1;
    }
    else if (GetCommandAddress(&command, PositionAddrSetting(), &value))
    {
        positionFlag = 1;
    }
    else if (GetSettingAddress(gateway, StationIdSetting(), &value) && value != 0)
    {
        // Reached only with a value other than 0. A gateway with StationId 0 and PositionAddr 3
        // falls through to the next branch and gives position addressing with address 3.
        stationFlag = 1;
    }
    else if (GetSettingAddress(gateway, PositionAddrSetting(), &value))
    {
        positionFlag = 1;
    }
    if (station != nullptr)
    {
        *station = stationFlag;
    }
    if (position != nullptr)
    {
        *position = positionFlag;
    }
    // With no setting found the address is left untouched, while both flags have been written as
    // 0.
    if (address != nullptr && (stationFlag | positionFlag) != 0)
    {
        *address = value;
    }
    return (stationFlag | positionFlag) != 0;
}
