// The kernel's termios2 read-back; kept apart from the C library's <termios.h>, which declares a
// struct of the same name.
#include "drivers/PtyPair.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool ReadLineSettings(int terminal, SLineReadBack& settings)
{
    termios2 line{};
    if (::ioctl(terminal, TCGETS2, &line) != 0)
    {
        return false;
    }
    settings.inputFlags = line.c_iflag;
    settings.outputFlags = line.c_oflag;
    settings.controlFlags = line.c_cflag;
    settings.localFlags = line.c_lflag;
    settings.outputSpeed = line.c_ospeed;
    settings.speedGivenInFull = (line.c_cflag & CBAUD) == BOTHER;
    return true;
}
