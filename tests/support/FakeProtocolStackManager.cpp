/*
 * Stands in for the protocol layer with plain lists and a map that tests fill beforehand and
 * inspect afterwards. The three ways of adding all end in AddStack, so only the stack name counts.
 * Opening stores a route under a new handle, the name getters look it up there, and closing erases
 * it. Commands do not consult the handles at all: they are logged by id and answered from a queue.
 */
#include "tests/support/FakeProtocolStackManager.h"

#include "core/error/ErrorCodes.h"

#include <algorithm>

namespace
{
bool Contains(const std::vector<CStdStr>& names, const CStdStr& name)
{
    // Ignores case, so "usb" finds "USB" and adding a name in other letters makes no second entry.
    return std::any_of(names.begin(), names.end(),
                       [&name](const CStdStr& held) { return held.CompareNoCase(name.c_str()) == 0; });
}
}

bool CFakeProtocolStackManager::HasProtocolStack(const CStdStr& stackName)
{
    return Contains(m_stacks, stackName);
}

bool CFakeProtocolStackManager::AddStack(const CStdStr& stackName)
{
    // Logged before the outcome is known, so refused and repeated adds show up here too, unlike in
    // m_stacks.
    m_addAttempts.push_back(stackName);
    if (Contains(m_failingStacks, stackName))
    {
        return false;
    }
    if (!Contains(m_stacks, stackName))
    {
        m_stacks.push_back(stackName);
    }
    return true;
}

bool CFakeProtocolStackManager::AddProtocolStack(const CStdStr& stackName, CErrorInfo*)
{
    return AddStack(stackName);
}

bool CFakeProtocolStackManager::AddProtocolStackInterface(const CStdStr& stackName, const CStdStr&, CErrorInfo*)
{
    return AddStack(stackName);
}

bool CFakeProtocolStackManager::AddProtocolStackPort(const CStdStr& stackName, const CStdStr&, const CStdStr&,
                                                     CErrorInfo*)
{
    return AddStack(stackName);
}

bool CFakeProtocolStackManager::GetProtocolStackNameSelection(std::vector<CStdStr>* names, CErrorInfo*)
{
    *names = m_stacks;
    return true;
}

bool CFakeProtocolStackManager::GetInterfaceNameSelection(const CStdStr&, std::vector<CStdStr>* names, CErrorInfo*)
{
    *names = m_interfaces;
    return true;
}

bool CFakeProtocolStackManager::SetDefaultSettings(const CStdStr& stackName, const CStdStr& interfaceName,
                                                   uint32_t baudrate, uint32_t timeout, CErrorInfo*)
{
    m_defaultSettings.emplace_back(stackName, interfaceName, baudrate, timeout);
    return true;
}

uint32_t CFakeProtocolStackManager::OpenProtocolStackHandle(const CStdStr& stackName, const CStdStr& interfaceName,
                                                            const CStdStr& portName, CErrorInfo*)
{
    // A route that is already open gives back its existing handle. Nothing counts the openers, so
    // a single close ends it for all of them.
    for (const auto& [handle, route] : m_handles)
    {
        if (route.stack == stackName && route.interfaceName == interfaceName && route.port == portName)
        {
            return handle;
        }
    }
    m_handles[m_nextHandle] = {stackName, interfaceName, portName};
    // Numbers run 0x20001, 0x20002 and so on and are not reused after a close, so an entry in
    // m_closed stands for one opening.
    return m_nextHandle++;
}

bool CFakeProtocolStackManager::CloseProtocolStackHandle(uint32_t handle, CErrorInfo* errorInfo)
{
    // A refused close leaves the handle open and out of m_closed, so it can be closed later once
    // the refusal is lifted.
    if (m_failClose || std::find(m_failingCloses.begin(), m_failingCloses.end(), handle) != m_failingCloses.end())
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(ErrorCode::kInternal);
        }
        return false;
    }
    m_closed.push_back(handle);
    // Closing an unknown handle is still recorded above, but erase then removes 0 entries and the
    // call returns false.
    return m_handles.erase(handle) == 1;
}

bool CFakeProtocolStackManager::GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo*)
{
    const auto found = m_handles.find(handle);
    if (found == m_handles.end())
    {
        return false;
    }
    *name = found->second.stack;
    return true;
}

bool CFakeProtocolStackManager::GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo*)
{
    const auto found = m_handles.find(handle);
    if (found == m_handles.end())
    {
        return false;
    }
    *name = found->second.interfaceName;
    return true;
}

bool CFakeProtocolStackManager::GetPortName(uint32_t handle, CStdStr* name, CErrorInfo*)
{
    const auto found = m_handles.find(handle);
    if (found == m_handles.end())
    {
        return false;
    }
    *name = found->second.port;
    return true;
}

bool CFakeProtocolStackManager::ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t)
{
    m_executed.push_back(command->GetCommandId());
    if (command->GetCommandId() == 0x30001)
    {
        std::vector<uint8_t> answer;
        if (!m_answers.empty())
        {
            answer = m_answers.front();
            m_answers.pop_front();
        }
        // With the script used up, the answer has length 0 and the command still succeeds below.
        command->SetReturnParameterData(2, answer.data(), static_cast<uint32_t>(answer.size()));
    }
    command->SetResult(1, nullptr);
    return true;
}
