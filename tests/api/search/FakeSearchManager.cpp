/*
 * Plays the manager's part in memory, so that a search can run without hardware. The name and baud
 * rate selections read a fixed list of combinations, while opening a device adds an entry to a
 * handle map that later settings, name queries and commands look up by handle number. Commands are
 * passed to a function supplied by the test, which decides whether they succeed. Opens through
 * OpenDevice, closes, settings changes and commands also leave a line in the trace. One mutex
 * guards the handles and the trace, because a search worker and the test read and write them from
 * different threads.
 */
#include "tests/api/search/FakeSearchManager.h"

#include <algorithm>

CFakeSearchManager::CFakeSearchManager(std::vector<SFakeCombination> combinations)
    : m_combinations(std::move(combinations))
{
}

// Leaves no trace line, unlike OpenDevice, so a test's "open" lines hold just what the search
// itself opened. An index past the list throws std::out_of_range from at().
uint32_t CFakeSearchManager::OpenStart(size_t combination, uint32_t baudrate, uint32_t timeout)
{
    const SFakeCombination& names = m_combinations.at(combination);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Numbers count up from 0x40001 and a close does not give one back, so a closed handle is not
    // found again under a later open.
    const uint32_t handle = m_nextHandle++;
    m_handles[handle] = SFakeHandle{names, baudrate, timeout, 0};
    return handle;
}

// Shared by the five name selections: the filter fixes the levels above, and the member pointer
// picks the level to list. Names come in the order of the combinations, each one once.
template <class TFilter>
bool CFakeSearchManager::Select(std::vector<CStdStr>* names, TFilter filter, CStdStr SFakeCombination::*level)
{
    names->clear();
    for (const SFakeCombination& combination : m_combinations)
    {
        // With port A, USB and port B given in that order, the interface level yields "RS232",
        // "USB": port B's second "RS232" is already in the list.
        if (filter(combination) &&
            std::find(names->begin(), names->end(), combination.*level) == names->end())
        {
            names->push_back(combination.*level);
        }
    }
    // An empty list still counts as success; a filter that matches nothing is not an error here.
    return true;
}

bool CFakeSearchManager::GetVirtualDeviceNameSelection(std::vector<CStdStr>* names, CErrorInfo*)
{
    return Select(names, [](const SFakeCombination&) { return true; }, &SFakeCombination::virtualDeviceName);
}

bool CFakeSearchManager::GetDeviceNameSelection(const CStdStr& virtualDeviceName, std::vector<CStdStr>* names,
                                                CErrorInfo*)
{
    return Select(
        names, [&](const SFakeCombination& c) { return c.virtualDeviceName == virtualDeviceName; },
        &SFakeCombination::deviceName);
}

bool CFakeSearchManager::GetProtocolStackNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                       std::vector<CStdStr>* names, CErrorInfo*)
{
    return Select(
        names,
        [&](const SFakeCombination& c) { return c.virtualDeviceName == virtualDeviceName && c.deviceName == deviceName; },
        &SFakeCombination::stackName);
}

bool CFakeSearchManager::GetInterfaceNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                   const CStdStr& stackName, std::vector<CStdStr>* names, CErrorInfo*)
{
    return Select(
        names,
        [&](const SFakeCombination& c) {
            return c.virtualDeviceName == virtualDeviceName && c.deviceName == deviceName && c.stackName == stackName;
        },
        &SFakeCombination::interfaceName);
}

bool CFakeSearchManager::GetPortNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                              const CStdStr& stackName, const CStdStr& interfaceName,
                                              std::vector<CStdStr>* names, CErrorInfo*)
{
    return Select(
        names,
        [&](const SFakeCombination& c) {
            return c.virtualDeviceName == virtualDeviceName && c.deviceName == deviceName &&
                   c.stackName == stackName && c.interfaceName == interfaceName;
        },
        &SFakeCombination::portName);
}

// Takes the rates of the first combination whose five names all match, in the order the test gave
// them. Without a match it returns false and leaves the caller's list as it was, whereas the name
// selections clear theirs.
bool CFakeSearchManager::GetBaudrateSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                              const CStdStr& stackName, const CStdStr& interfaceName,
                                              const CStdStr& portName, std::vector<int32_t>* baudrates, CErrorInfo*)
{
    for (const SFakeCombination& c : m_combinations)
    {
        if (c.virtualDeviceName == virtualDeviceName && c.deviceName == deviceName && c.stackName == stackName &&
            c.interfaceName == interfaceName && c.portName == portName)
        {
            *baudrates = c.baudrates;
            return true;
        }
    }
    return false;
}

bool CFakeSearchManager::GetInterfaceSettings(const CStdStr&, const CStdStr&, const CStdStr&, const CStdStr&,
                                              uint32_t* baudrate, uint32_t* timeout, CErrorInfo*)
{
    *baudrate = 0;
    *timeout = 77;
    return true;
}

// The names are not checked against the combinations, so any names open a handle. Its baud rate
// and time-out stay 0 until SetProtocolStackSettings is called.
uint32_t CFakeSearchManager::OpenDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                        const CStdStr& stackName, const CStdStr& interfaceName,
                                        const CStdStr& portName, CErrorInfo*)
{
    // Trace locks m_mutex itself and std::mutex is not recursive, so it has to be called before
    // the lock below is taken.
    Trace("open " + deviceName + " " + stackName + " " + interfaceName + " " + portName);
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t handle = m_nextHandle++;
    m_handles[handle] = SFakeHandle{{virtualDeviceName, deviceName, stackName, interfaceName, portName, {}}, 0, 0, 0};
    return handle;
}

bool CFakeSearchManager::CloseDevice(uint32_t handle, CErrorInfo*)
{
    // Traced before the lookup, so closing an unknown handle leaves a line too, though the call
    // returns false.
    Trace("close " + std::to_string(handle));
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handles.erase(handle) == 1;
}

bool CFakeSearchManager::GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout, CErrorInfo*)
{
    const SFakeHandle* found = FindHandle(handle);
    if (found == nullptr)
    {
        return false;
    }
    *baudrate = found->baudrate;
    *timeout = found->timeout;
    return true;
}

// The rate is stored without comparing it with the combination's list. The trace line records the
// request, even when the handle is unknown and the call fails.
bool CFakeSearchManager::SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool,
                                                  CErrorInfo*)
{
    Trace("settings " + std::to_string(baudrate) + " " + std::to_string(timeout));
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_handles.find(handle);
    if (found == m_handles.end())
    {
        return false;
    }
    found->second.baudrate = baudrate;
    found->second.timeout = timeout;
    return true;
}

// Generates the five name getters, which differ only in the field they copy. For an unknown handle
// they return false and do not touch the output.
#define TARVEX_FAKE_NAME(Operation, member)                                                                  \
    bool CFakeSearchManager::Operation(uint32_t handle, CStdStr* name, CErrorInfo*)                          \
    {                                                                                                        \
        const SFakeHandle* found = FindHandle(handle);                                                       \
        if (found == nullptr)                                                                                \
        {                                                                                                    \
            return false;                                                                                    \
        }                                                                                                    \
        *name = found->names.member;                                                                         \
        return true;                                                                                         \
    }
TARVEX_FAKE_NAME(GetVirtualDeviceName, virtualDeviceName)
TARVEX_FAKE_NAME(GetDeviceName, deviceName)
TARVEX_FAKE_NAME(GetProtocolStackName, stackName)
TARVEX_FAKE_NAME(GetInterfaceName, interfaceName)
TARVEX_FAKE_NAME(GetPortName, portName)
#undef TARVEX_FAKE_NAME

bool CFakeSearchManager::SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data,
                                           uint32_t size, CErrorInfo*)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_handles.find(handle);
    // Only the device layer's "NodeId" is accepted, and only as a single byte, since exactly one
    // byte is read from data below.
    if (found == m_handles.end() || layer != Layer::Device || name != "NodeId" || size != 1)
    {
        return false;
    }
    found->second.nodeId = *static_cast<const uint8_t*>(data);
    return true;
}

bool CFakeSearchManager::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    const int nodeId = CommandNodeId(*command);
    // Written before the answer function runs, so a test can wait for a "run" line to know that a
    // command is in progress.
    Trace("run " + command->GetName() + " node " + std::to_string(nodeId));
    SFakeHandle state;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_handles.find(handle);
        if (found == m_handles.end())
        {
            command->SetResult(0, nullptr);
            return false;
        }
        // Copied so that the answer function runs without the mutex. The Exit test's answer blocks
        // until the dialog loop has seen a "run" line through GetTrace, which needs this mutex;
        // holding it here would deadlock both threads.
        state = found->second;
    }
    // Without an answer function every command on an open handle fails, which is how a test gets a
    // search that finds nothing.
    const bool ok = m_answer && m_answer(*command, state, nodeId);
    command->SetResult(ok ? 1 : 0, nullptr);
    return ok;
}

// Returns a copy made under the lock, so the caller can walk through it while a worker adds lines.
std::vector<std::string> CFakeSearchManager::GetTrace()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_trace;
}

std::vector<std::string> CFakeSearchManager::GetTrace(const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : GetTrace())
    {
        // Searching backwards from position 0 can match only at the start of the line: "settings"
        // finds "settings 57600 250" but no line that has the word further in.
        if (line.rfind(prefix, 0) == 0)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

// The pointer outlives the lock. Map entries do not move when others are added or removed, so it
// stays valid until CloseDevice erases this very handle.
const SFakeHandle* CFakeSearchManager::FindHandle(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_handles.find(handle);
    return found != m_handles.end() ? &found->second : nullptr;
}

size_t CFakeSearchManager::CountOpenHandles()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handles.size();
}

void CFakeSearchManager::Trace(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trace.push_back(line);
}

// Reads the node id carried by the command itself, which is separate from the one
// SetLayerParameter stores in the handle; the answer function receives both and can compare them.
int CommandNodeId(const CCommandRoot& command)
{
    const CLayerParameterStack* stack = command.GetLayerParameterStack();
    uint8_t nodeId = 0;
    return stack != nullptr && stack->GetParameter(Layer::Device, "NodeId", &nodeId, sizeof(nodeId)) ? nodeId : 0;
}
