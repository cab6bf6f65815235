/*
 * Maps a pipe name to the path of a Unix socket file, by the same steps for the side that listens
 * and the side that connects, so both arrive at one file. GetPipeSocketPath joins the folder and
 * the encoded file name and checks the length without touching the file system.
 * PreparePipeSocketFolder does touch it, and the listening side calls it before it binds. No state
 * is kept between calls, but the result depends on the environment and the user id.
 */
#include "simulator/PipeSocketPath.h"

#include "simulator/SimText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr const char* kPipePrefix = "\\\\.\\pipe\\";
constexpr size_t kMaxEncodedLength = 64;
constexpr size_t kKeptLength = 44;

// Plain ASCII ranges, unlike isalnum, do not vary with the locale, which could otherwise give the
// two sides different file names.
bool IsSafeCharacter(unsigned char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           (character >= '0' && character <= '9') || character == '_' || character == '.' || character == '-';
}

std::string StripPipePrefix(const std::string& pipeName)
{
    const size_t prefixLength = std::strlen(kPipePrefix);
    if (pipeName.size() >= prefixLength &&
        StringCompareNoCase(pipeName.substr(0, prefixLength).c_str(), kPipePrefix) == 0)
    {
        return pipeName.substr(prefixLength);
    }
    return pipeName;
}

uint64_t HashName(const std::string& name)
{
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (unsigned char character : name)
    {
        hash = (hash ^ character) * 0x100000001B3ULL;
    }
    return hash;
}
} // namespace

CStdStr GetPipeSocketFileName(const std::string& pipeName)
{
    const std::string name = StripPipePrefix(pipeName);
    std::string encoded;
    // The unsigned type matters for the escape: byte 0xE4 becomes "%E4", where a signed char would
    // be widened with its sign and overflow the two digits.
    for (unsigned char character : name)
    {
        if (IsSafeCharacter(character))
        {
            encoded += static_cast<char>(character);
        }
        else
        {
            char escape[4];
            std::snprintf(escape, sizeof(escape), "%%%02X", character);
            encoded += escape;
        }
    }
    if (encoded.size() > kMaxEncodedLength)
    {
        size_t keep = kKeptLength;
        // A '%' in the name is itself escaped, so each '%' here starts a three-character escape.
        // One starting at 42 would end at 45, past 44, so the cut moves back to 42; one starting
        // at 41 ends exactly at 44 and stays whole.
        const size_t lastEscape = encoded.rfind('%', keep - 1);
        if (lastEscape != std::string::npos && lastEscape + 3 > keep)
        {
            keep = lastEscape;
        }
        char hash[20];
        // The hash keeps apart long names with the same beginning. It covers the name as passed
        // in, prefix included.
        std::snprintf(hash, sizeof(hash), "~%016llX", static_cast<unsigned long long>(HashName(pipeName)));
        encoded = encoded.substr(0, keep) + hash;
    }
    return CStdStr(encoded + ".sock");
}

CStdStr GetPipeSocketFolder()
{
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    if (base == nullptr || *base == '\0')
    {
        base = "/tmp";
    }
    return CStdStr(std::string(base) + "/zelto-pipes-" + std::to_string(getuid()));
}

bool GetPipeSocketPath(const std::string& pipeName, CStdStr& path, CStdStr& error)
{
    if (StripPipePrefix(pipeName).empty())
    {
        error = "the pipe name is empty";
        return false;
    }
    const CStdStr candidate(GetPipeSocketFolder() + "/" + GetPipeSocketFileName(pipeName));
    // The comparison keeps one byte of sun_path for the terminating null. On failure path is left
    // unchanged.
    if (candidate.size() >= sizeof(sockaddr_un::sun_path))
    {
        error = CStdStr("the pipe's socket path is too long: " + MakeSimPrintable(candidate));
        return false;
    }
    path = candidate;
    return true;
}

bool PreparePipeSocketFolder(CStdStr& error)
{
    const CStdStr folder = GetPipeSocketFolder();
    // A folder that already exists is no error here, since the check below decides whether it may
    // be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        error = CStdStr("cannot create " + MakeSimPrintable(folder) + ": " + std::strerror(errno));
        return false;
    }
    // The folder may sit in a shared /tmp: use it only when it is the user's own real folder.
    struct stat status = {};
    // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid())
    {
        error = CStdStr("not the user's own folder: " + MakeSimPrintable(folder));
        return false;
    }
    return true;
}
