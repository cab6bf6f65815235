// A protocol stack manager for the device layer's tests: it holds stack names only, records the
// settings, opens and closes given to it, answers the names of its handles and runs commands by
// a script (a device command's serial V2 answers), without any interface below.
#pragma once

#include "protocol/ProtocolStackManager.h"

#include <deque>
#include <map>
#include <tuple>
#include <vector>

class CFakeProtocolStackManager : public CProtocolStackManager
{
public:
    struct SRoute
    {
        CStdStr stack;
        CStdStr interfaceName;
        CStdStr port;
    };

    explicit CFakeProtocolStackManager(int32_t instanceKey = 0x5FA1) : CProtocolStackManager(instanceKey) {}

    bool HasProtocolStack(const CStdStr& stackName) override;
    bool AddProtocolStack(const CStdStr& stackName, CErrorInfo* errorInfo) override;
    bool AddProtocolStackInterface(const CStdStr& stackName, const CStdStr& interfaceName,
                                   CErrorInfo* errorInfo) override;
    bool AddProtocolStackPort(const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& portName,
                              CErrorInfo* errorInfo) override;
    bool GetProtocolStackNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo) override;
    bool GetInterfaceNameSelection(const CStdStr& stackName, std::vector<CStdStr>* names,
                                   CErrorInfo* errorInfo) override;
    bool SetDefaultSettings(const CStdStr& stackName, const CStdStr& interfaceName, uint32_t baudrate,
                            uint32_t timeout, CErrorInfo* errorInfo) override;
    uint32_t OpenProtocolStackHandle(const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& portName,
                                     CErrorInfo* errorInfo) override;
    bool CloseProtocolStackHandle(uint32_t handle, CErrorInfo* errorInfo) override;
    bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetPortName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    // Process commands take the next scripted answer data (empty when none is left); every other
    // command succeeds.
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;

    std::vector<CStdStr> m_stacks;
    std::vector<CStdStr> m_interfaces{"RS232", "USB"};
    std::vector<CStdStr> m_failingStacks;
    std::vector<CStdStr> m_addAttempts;
    std::vector<std::tuple<CStdStr, CStdStr, uint32_t, uint32_t>> m_defaultSettings;
    std::map<uint32_t, SRoute> m_handles;
    std::vector<uint32_t> m_closed;
    bool m_failClose = false;
    std::vector<uint32_t> m_failingCloses;
    std::deque<std::vector<uint8_t>> m_answers;
    std::vector<uint32_t> m_executed;

private:
    bool AddStack(const CStdStr& stackName);
    uint32_t m_nextHandle = 0x20001;
};
