// CDvxNamedPipeHndl: the driver handle of the named pipe to the device simulator. Opening starts
// the simulator (posix_spawn with an argument vector, never a shell) with the pipe name and a
// configuration file, and connects to its pipe, a Unix-domain stream socket (NamedPipePath.h), as
// soon as it accepts, within kReadyTimeout; closing hangs up and ends the simulator (SIGTERM, then
// SIGKILL) and reaps it. Every transfer is bounded by the time-out it is given. The last-error
// state is kPortNotOpen from the start of an open until a pipe is connected.
#pragma once

#include "drivers/handles/DvxErrorHndl.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <sys/types.h>

class CDvxNamedPipeHndl : public CDvxErrorHndl
{
public:
    // How long the simulator may take until its pipe accepts a connection.
    static constexpr uint32_t kReadyTimeout = 7500;
    // How long an ended simulator may take to go after SIGTERM before it is killed.
    static constexpr uint32_t kTerminateTimeout = 2000;

    CDvxNamedPipeHndl() = default;
    CDvxNamedPipeHndl(const CDvxNamedPipeHndl&) = delete;
    CDvxNamedPipeHndl& operator=(const CDvxNamedPipeHndl&) = delete;
    // Closes a connected pipe and ends its simulator.
    ~CDvxNamedPipeHndl() override;

    // False without starting anything for an empty text, a pipe name without socket path, or a
    // handle that is connected already (its simulator keeps running). Otherwise starts the
    // simulator at the path with "-pn:\\.\pipe\<pipe name>" and "-cf:" and the quoted
    // configuration file, and connects; a simulator that exits or does not accept in time is
    // ended and the open fails.
    bool OpenPipe(const CStdStr& pipeName, const CStdStr& configurationFile, const CStdStr& simulatorPath);
    // False without a pipe; otherwise hangs up, ends the simulator and answers true.
    bool ClosePipe();
    bool IsConnected() const { return m_socket >= 0; }
    // Sends every byte within the time-out; false without a pipe, without bytes or when the pipe
    // broke or stayed full. The count sent is stored in either case.
    bool WriteBytes(const uint8_t* bytes, uint32_t count, uint32_t* written, uint32_t timeout);
    // Waits up to the time-out for at least one byte and takes up to count of what arrived; false
    // without a pipe, for a count of 0, when nothing came in time or the simulator hung up.
    bool ReadBytes(uint8_t* buffer, uint32_t count, uint32_t* read, uint32_t timeout);

    pid_t GetSimulatorProcessId() const { return m_process; }

private:
    bool StartSimulator(const CStdStr& simulatorPath);
    // Connects within kReadyTimeout; false as soon as the simulator has ended.
    bool ConnectWhenReady();
    void TerminateSimulator();

    int m_socket = -1;
    pid_t m_process = -1;
    CStdStr m_pipePath;
    CStdStr m_socketPath;
    CStdStr m_configurationFile;
};
