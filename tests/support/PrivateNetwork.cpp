#include "tests/support/PrivateNetwork.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
bool BringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up)
    {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    return up;
}

bool WriteProcFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// The capabilities that the new user namespace gave go again, so that the tests run with the
// user's own rights (a file the user may not read stays unreadable).
bool DropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Root: a network namespace, left again for the machine's when its loopback cannot come up.
bool EnterAsRoot()
{
    const int machine = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (machine < 0)
    {
        return false;
    }
    bool entered = ::unshare(CLONE_NEWNET) == 0;
    if (entered && !BringLoopbackUp())
    {
        entered = false;
        ::setns(machine, CLONE_NEWNET);
    }
    ::close(machine);
    return entered;
}

// Another user: a user namespace in which the user's ids stand for themselves, with a network
// namespace in it.
bool EnterAsUser()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 && WriteProcFile("/proc/self/setgroups", "deny") &&
           WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
           WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1") &&
           BringLoopbackUp() && DropCapabilities();
}

bool Enter()
{
    if (::geteuid() == 0)
    {
        return EnterAsRoot();
    }
    // A user namespace cannot be left again: a child tries first, and the process follows only
    // when the child got as far as a loopback that is up.
    const pid_t child = ::fork();
    if (child < 0)
    {
        return false;
    }
    if (child == 0)
    {
        ::_exit(EnterAsUser() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && EnterAsUser();
}
}

bool CPrivateNetwork::IsEntered()
{
    static const bool entered = Enter();
    return entered;
}

namespace
{
// Entered while the program starts, before its main and so before any thread: a thread keeps the
// network it was started on.
const bool g_enteredAtStart = CPrivateNetwork::IsEntered();
}
