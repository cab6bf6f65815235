// An X server of the test program's own: Xvfb on a display number it picks itself (-displayfd),
// named by DISPLAY for the program and its children while the object lives. The keystrokes and
// windows of one test program then never reach another's, nor the user's desktop.
#pragma once

#include <string>
#include <sys/types.h>

class CXvfbDisplay
{
public:
    // Starts the server and waits (bounded) for its display number; IsRunning tells whether it came.
    CXvfbDisplay();
    ~CXvfbDisplay();
    CXvfbDisplay(const CXvfbDisplay&) = delete;
    CXvfbDisplay& operator=(const CXvfbDisplay&) = delete;

    bool IsRunning() const;
    // ":7": the display, empty when the server did not start.
    const std::string& GetDisplay() const;

private:
    pid_t m_pid = -1;
    std::string m_display;
};
