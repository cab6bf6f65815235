// Runs xmllint --noout over a text written to a temporary file, to have a second parser judge
// whether a written text is well-formed XML.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/platform/DvxClock.h"

namespace xmltest
{
constexpr const char* kXmlLint = "/usr/bin/xmllint";

inline bool HaveXmlLint()
{
    return access(kXmlLint, X_OK) == 0;
}

// The exit status of xmllint over the text, or -1 when it could not be run.
inline int RunXmlLint(const std::string& text)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/xmllint-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
    {
        return -1;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    int status = -1;
    if (written)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0)
            {
                dup2(devNull, STDERR_FILENO);
            }
            execl(kXmlLint, kXmlLint, "--noout", "--nonet", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Waits at most ten seconds for xmllint, then stops it.
        int waitStatus = 0;
        pid_t reaped = 0;
        for (int step = 0; child > 0 && reaped == 0 && step < 1000; ++step)
        {
            reaped = waitpid(child, &waitStatus, WNOHANG);
            if (reaped == 0)
            {
                CDvxClock::Sleep(10);
            }
        }
        if (child > 0 && reaped == 0)
        {
            kill(child, SIGKILL);
            waitpid(child, &waitStatus, 0);
        }
        else if (reaped == child && WIFEXITED(waitStatus))
        {
            status = WEXITSTATUS(waitStatus);
        }
    }
    unlink(path.c_str());
    return status;
}
} // namespace xmltest
