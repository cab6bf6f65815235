// Starts the built PraxSimulator as a child process with posix_spawn (an argument vector, no
// shell) and stops it again; a temporary folder stands in for $XDG_RUNTIME_DIR, so that the
// simulator's socket files stay out of the user's folders. Every wait is bounded.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class CSimulatorProcess
{
public:
    CSimulatorProcess();
    // Uses the runtime folder of another simulator process, which stays its owner's.
    explicit CSimulatorProcess(const std::string& runtimeFolder);
    // Kills a simulator that still runs and removes the temporary folder it made.
    ~CSimulatorProcess();

    // Starts PraxSimulator with these arguments after its name (a simulator that still runs is
    // stopped first). It ends with the thread that started it.
    bool Start(const std::vector<std::string>& arguments);
    // One line of the simulator's standard output, without its line feed.
    bool ReadLine(std::string& line, int timeoutMilliseconds);
    // Sends the signal and waits for the end; exitCode is -1 when a signal ended the process.
    bool Stop(int signal, int timeoutMilliseconds, int& exitCode);
    bool WaitForExit(int timeoutMilliseconds, int& exitCode);
    // What the simulator wrote to its standard error (complete once it has ended).
    std::string GetErrorOutput();

    // The simulator's process id; -1 while none runs.
    pid_t GetPid() const { return m_pid; }
    // The temporary $XDG_RUNTIME_DIR of the simulator and its socket folder.
    const std::string& GetRuntimeFolder() const { return m_runtimeFolder; }
    std::string GetSocketFolder() const;
    // The names in the socket folder, sorted (none when it does not exist).
    std::vector<std::string> ListSocketFolder() const;
    // Writes a configuration file into the temporary folder and answers its path.
    std::string WriteFile(const std::string& name, const std::string& text) const;

private:
    void DrainErrorOutput();

    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_stderr = -1;
    std::string m_stdoutBuffer;
    std::string m_stderrText;
    std::string m_runtimeFolder;
    bool m_ownsRuntimeFolder = false;
};

// The text of simulator/models/kora4.sim followed by the extra lines.
std::string GetKora4ModelText(const std::string& extraLines = std::string());
