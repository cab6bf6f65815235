/* For the 32-bit tests under qemu-i386, whose user-mode emulation lacks the termios2 requests
 * (TCGETS2, TCSETS2) through which the serial driver handle sets its line: preloaded into the
 * 32-bit host (only there), it answers them with TCGETS and TCSETS, which the emulator carries.
 * A rate without a B constant (BOTHER) is refused, as a kernel without termios2 would refuse it. */
#define _GNU_SOURCE
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <string.h>

int ioctl(int fd, unsigned long request, ...)
{
    static int (*next)(int, unsigned long, ...);
    if (next == NULL)
    {
        next = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    }
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    struct termios line;
    struct termios2* line2 = (struct termios2*)argument;
    if (request == TCGETS2)
    {
        if (next(fd, TCGETS, &line) != 0)
        {
            return -1;
        }
        memset(line2, 0, sizeof(*line2));
        memcpy(line2, &line, sizeof(line));
        return 0;
    }
    if (request == TCSETS2 || request == TCSETSW2 || request == TCSETSF2)
    {
        if ((line2->c_cflag & CBAUD) == BOTHER)
        {
            errno = EINVAL;
            return -1;
        }
        memcpy(&line, line2, sizeof(line));
        return next(fd, request == TCSETS2 ? TCSETS : request == TCSETSW2 ? TCSETSW : TCSETSF, &line);
    }
    return next(fd, request, argument);
}
