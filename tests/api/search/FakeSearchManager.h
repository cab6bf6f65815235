// A KMX manager for the tests of the search view-models: it lists the combinations a test gives
// (each with its baud rates), opens and closes handles on them without any device, keeps their
// settings and "NodeId", and answers every command with what the test's answer function says.
// Everything it is asked to do is written to its trace, one line each.
#pragma once

#include "core/command/CommandRoot.h"
#include "kmx/VirtualCommandSet_Manager.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct SFakeCombination
{
    CStdStr virtualDeviceName;
    CStdStr deviceName;
    CStdStr stackName;
    CStdStr interfaceName;
    CStdStr portName;
    std::vector<int32_t> baudrates;
};

// An open handle of the fake: its combination's names, settings and node id.
struct SFakeHandle
{
    SFakeCombination names;
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    uint8_t nodeId = 0;
};

class CFakeSearchManager : public CVirtualCommandSet_Manager
{
public:
    // The command, the handle it runs on and the node id of the command's device-layer set (0
    // without one); true when it succeeds.
    using FAnswer = std::function<bool(CCommandRoot& command, const SFakeHandle& handle, int commandNodeId)>;

    explicit CFakeSearchManager(std::vector<SFakeCombination> combinations);

    // Opens the combination's handle (as a caller had it open before the search).
    uint32_t OpenStart(size_t combination, uint32_t baudrate, uint32_t timeout);

    bool GetVirtualDeviceNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo) override;
    bool GetDeviceNameSelection(const CStdStr& virtualDeviceName, std::vector<CStdStr>* names,
                                CErrorInfo* errorInfo) override;
    bool GetProtocolStackNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                       std::vector<CStdStr>* names, CErrorInfo* errorInfo) override;
    bool GetInterfaceNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                   const CStdStr& stackName, std::vector<CStdStr>* names,
                                   CErrorInfo* errorInfo) override;
    bool GetPortNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                              const CStdStr& interfaceName, std::vector<CStdStr>* names,
                              CErrorInfo* errorInfo) override;
    bool GetBaudrateSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                              const CStdStr& interfaceName, const CStdStr& portName, std::vector<int32_t>* baudrates,
                              CErrorInfo* errorInfo) override;
    // Time-out 77 ms for every interface.
    bool GetInterfaceSettings(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                              const CStdStr& interfaceName, uint32_t* baudrate, uint32_t* timeout,
                              CErrorInfo* errorInfo) override;

    uint32_t OpenDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                        const CStdStr& interfaceName, const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool CloseDevice(uint32_t handle, CErrorInfo* errorInfo) override;
    bool GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                  CErrorInfo* errorInfo) override;
    bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                  CErrorInfo* errorInfo) override;
    bool GetVirtualDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetPortName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo) override;
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;

    void SetAnswer(FAnswer answer) { m_answer = std::move(answer); }
    std::vector<std::string> GetTrace();
    // The trace lines that start with the prefix.
    std::vector<std::string> GetTrace(const std::string& prefix);
    // The open handle's state; null when it is not open.
    const SFakeHandle* FindHandle(uint32_t handle);
    size_t CountOpenHandles();

private:
    void Trace(const std::string& line);
    template <class TFilter>
    bool Select(std::vector<CStdStr>* names, TFilter filter, CStdStr SFakeCombination::*level);

    std::vector<SFakeCombination> m_combinations;
    std::mutex m_mutex;
    std::map<uint32_t, SFakeHandle> m_handles;
    uint32_t m_nextHandle = 0x40001;
    FAnswer m_answer;
    std::vector<std::string> m_trace;
};

// The node id of the command's device-layer "NodeId" (0 without one).
int CommandNodeId(const CCommandRoot& command);
