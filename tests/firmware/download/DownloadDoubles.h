// Doubles for the firmware download tests: a download method whose checks answer as scripted and
// whose body runs until the test releases it or a stop is asked, and a communication that answers
// names and object reads as scripted and records every object write.
#pragma once

#include "core/platform/DvxClock.h"
#include "firmware/download/FirmwareDownloadCallback.h"
#include "firmware/download/FirmwareDownloadCommunication.h"
#include "firmware/download/FirmwareDownloadMethod.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Waits up to 5 s of real time for the condition.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Lives in the test, beyond the manager: what a body saw of the parts it uses.
struct SBodyProbe
{
    std::atomic<bool> bodyEnded{false};
    std::atomic<bool> communicationDestroyed{false};
    // The body found its communication gone, or the communication went while a body still ran.
    std::atomic<int> violations{0};
};

struct SMethodScript
{
    int detected = 0;
    int fileOk = 1;
    int hardwareOk = 1;
    int softwareOk = 1;
    int serialNumberOk = 1;
    // The body's result when it is released (a stopped body fails).
    int bodySucceeds = 1;
};

class CScriptedMethod : public CFirmwareDownloadMethod
{
public:
    CScriptedMethod(int id, SMethodScript script = {}) : m_script(script) { SetMethodId(id, "Scripted"); }
    ~CScriptedMethod() override { Stop(); }

    int IsDetected() override { return Count(m_detections, m_script.detected); }
    int CheckFileFormat(const CStdStr&, int) override { return Count(m_fileChecks, m_script.fileOk); }
    int CheckHardwareVersion(const CStdStr&, int) override { return Count(m_hardwareChecks, m_script.hardwareOk); }
    int CheckSoftwareVersion(const CStdStr&, int) override { return Count(m_softwareChecks, m_script.softwareOk); }
    int UpdateSerialNumber() override { return Count(m_serialNumberUpdates, m_script.serialNumberOk); }

    SMethodScript& Script() { return m_script; }
    void SetProbe(SBodyProbe* probe) { m_probe = probe; }
    // Lets the body leave its running state (it first waits for the gate when one is held).
    void OpenGate() { m_gateOpen = true; }
    void HoldGate() { m_gateOpen = false; }
    void Release() { m_released = true; }
    bool IsReleased() const { return m_released; }

    // In place of the body's loop when set: runs on the worker in its running state.
    std::function<void(CScriptedMethod&)> body;

    std::atomic<int> m_detections{0};
    std::atomic<int> m_fileChecks{0};
    std::atomic<int> m_hardwareChecks{0};
    std::atomic<int> m_softwareChecks{0};
    std::atomic<int> m_serialNumberUpdates{0};
    std::atomic<int> m_bodies{0};
    std::atomic<int> m_communicationCalls{0};
    std::atomic<bool> m_lostCommunication{false};

protected:
    uint32_t Run() override
    {
        ++m_bodies;
        WaitUntil([this] { return m_gateOpen.load() || IsStopRequested(); });
        SetState(kStateRunning);
        if (body)
        {
            // A scripted body reports as it likes and stores the result itself.
            body(*this);
            SetState(kStateStopped);
            return 0;
        }
        // The body works with the communication until it is released or stopped.
        while (!m_released && !IsStopRequested())
        {
            CFirmwareDownloadCommunication* communication = GetCommunication();
            if (communication == nullptr || (m_probe != nullptr && m_probe->communicationDestroyed))
            {
                m_lostCommunication = true;
                if (m_probe != nullptr)
                {
                    ++m_probe->violations;
                }
            }
            else
            {
                CStdStr name;
                communication->GetInterfaceName(name);
                ++m_communicationCalls;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        SetDownloadResult(m_released && m_script.bodySucceeds);
        SetState(kStateStopped);
        if (m_probe != nullptr)
        {
            m_probe->bodyEnded = true;
        }
        return 0;
    }

private:
    static int Count(std::atomic<int>& counter, int answer)
    {
        ++counter;
        return answer;
    }

    SMethodScript m_script;
    SBodyProbe* m_probe = nullptr;
    std::atomic<bool> m_gateOpen{true};
    std::atomic<bool> m_released{false};
};

struct SObjectWrite
{
    uint16_t index = 0;
    uint8_t subIndex = 0;
    std::vector<uint8_t> data;
};

class CScriptedCommunication : public CFirmwareDownloadCommunication
{
public:
    CScriptedCommunication(std::string stack = "ZELTO SERIAL V2", std::string interfaceName = "USB")
        : m_stack(std::move(stack)), m_interface(std::move(interfaceName))
    {
    }
    ~CScriptedCommunication() override
    {
        if (m_probe != nullptr)
        {
            m_probe->communicationDestroyed = true;
            if (!m_probe->bodyEnded)
            {
                ++m_probe->violations;
            }
        }
    }

    int GetDeviceName(CStdStr& name) override { return Name(m_deviceName, name); }
    int GetInterfaceName(CStdStr& name) override { return Name(m_interface, name); }
    int GetProtocolStackName(CStdStr& name) override { return Name(m_stack, name); }
    uint32_t GetHandle() override { return 1; }
    int GetGatewayInterfaceName(CStdStr& name) override { return Name("", name); }
    uint32_t GetGatewayHandle() override { return 0; }
    bool IsRS232Interface() override { return m_interface == "RS232"; }
    bool IsUSBInterface() override { return m_interface == "USB"; }
    int GetBaudrate(uint32_t&) override { return 0; }
    int SetBaudrate(uint32_t) override { return 0; }
    int GetTimeout(uint32_t&) override { return 0; }
    int SetTimeout(uint32_t) override { return 0; }
    int GetPortMode(uint16_t&) override { return 0; }
    int SetPortMode(uint16_t) override { return 0; }
    int ReadByte(uint8_t&, uint32_t*) override { return 0; }
    int ReadData(void*, uint32_t, uint32_t*) override { return 0; }
    int WriteByte(uint8_t, uint32_t*) override { return 0; }
    int WriteData(const void*, uint32_t, uint32_t*) override { return 0; }
    // The program control byte reads as m_programState; other objects fail.
    int ReadObject(uint16_t index, uint8_t subIndex, void* buffer, uint32_t size, uint32_t* errorCode) override
    {
        if (index != 0x1F51 || subIndex != 1 || size != 1)
        {
            return 0;
        }
        *static_cast<uint8_t*>(buffer) = m_programState;
        if (errorCode != nullptr)
        {
            *errorCode = 0;
        }
        return 1;
    }
    // Recorded; a write of program control changes the state only when m_followsControl is set.
    int WriteObject(uint16_t index, uint8_t subIndex, const void* data, uint32_t size, uint32_t* errorCode) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_writes.push_back({index, subIndex, std::vector<uint8_t>(bytes, bytes + size)});
        if (errorCode != nullptr)
        {
            *errorCode = m_writeErrorCode;
        }
        if (index == 0x1F51 && m_followsControl)
        {
            m_programState = bytes[0];
        }
        return m_writeErrorCode == 0 ? 1 : 0;
    }
    int InitiateSegmentedWrite(uint16_t, uint8_t, uint32_t) override { return 0; }
    int SegmentedWrite(int, int, const void*, uint32_t, uint32_t&) override { return 0; }

    std::string m_stack;
    std::string m_interface;
    std::string m_deviceName = "PRAX2";
    uint8_t m_programState = 0;
    bool m_followsControl = true;
    uint32_t m_writeErrorCode = 0;
    std::vector<SObjectWrite> m_writes;
    SBodyProbe* m_probe = nullptr;

private:
    static int Name(const std::string& text, CStdStr& name)
    {
        name = text;
        return 1;
    }
};

// Records the reports of a download, in order, as short texts.
class CRecordingCallback : public CFirmwareDownloadCallback
{
public:
    int OnDownloadStarted() override { return Add("started"); }
    int OnDownloadFinished(int success) override { return Add("finished " + std::to_string(success)); }
    int OnCriticalPhaseBegin() override { return Add("critical begin"); }
    int OnCriticalPhaseEnd() override { return Add("critical end"); }
    int OnStepStarted(int stepId) override { return Add("step started " + std::to_string(stepId)); }
    int OnProgress(int perMille, unsigned int total) override
    {
        return Add("progress " + std::to_string(perMille) + "/" + std::to_string(total));
    }
    int OnStepEnded(int stepId) override { return Add("step ended " + std::to_string(stepId)); }

    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> reports;
        reports.swap(m_reports);
        return reports;
    }

private:
    int Add(const std::string& report)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_reports.push_back(report);
        return 7;
    }

    std::mutex m_lock;
    std::vector<std::string> m_reports;
};
