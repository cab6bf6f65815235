/*
 * Turns a pipe name into a socket path: the prefix is removed, the rest escaped, an overlong
 * result shortened with a hash, and the folder put in front. The caller's path is written only on
 * success.
 */
#include "drivers/handles/NamedPipePath.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr const char* kPipePrefix = "\\\\.\\pipe\\";
constexpr size_t kMaxEncodedLength = 64;
// With "~" and 16 digits a shortened name has at most 61 characters, which stays within the limit
// of 64.
constexpr size_t kKeptLength = 44;
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001B3ULL;

bool IsPlainByte(unsigned char byte)
{
    // "/", "%" and "~" are not plain: a name cannot leave its folder, escapes stay unambiguous,
    // and an unshortened name never contains the "~" of a shortened one.
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '_' || byte == '.' || byte == '-';
}

std::string EncodeName(const std::string& name)
{
    std::string encoded;
    for (unsigned char byte : name)
    {
        if (IsPlainByte(byte))
        {
            encoded += static_cast<char>(byte);
            continue;
        }
        char escape[4];
        std::snprintf(escape, sizeof(escape), "%%%02X", byte);
        encoded += escape;
    }
    return encoded;
}

// The encoded name cut to its kept part, which ends before an escape that the cut would split.
std::string ShortenEncoded(const std::string& encoded, const std::string& pipeName)
{
    size_t keep = kKeptLength;
    for (size_t back = 1; back <= 2; ++back)
    {
        // An escape is three characters, so only a "%" in the last two kept places would be split:
        // at index 42 the loop keeps 42 characters, while one at 41 ends exactly at the cut.
        if (encoded[keep - back] == '%')
        {
            keep -= back;
            break;
        }
    }
    uint64_t hash = kFnvOffset;
    for (unsigned char byte : pipeName)
    {
        hash = (hash ^ byte) * kFnvPrime;
    }
    char suffix[20];
    std::snprintf(suffix, sizeof(suffix), "~%016llX", static_cast<unsigned long long>(hash));
    return encoded.substr(0, keep) + suffix;
}
}

bool GetNamedPipeSocketPath(const CStdStr& pipeName, CStdStr* path)
{
    if (path == nullptr)
    {
        return false;
    }
    const CStdStr prefix(kPipePrefix);
    std::string name = pipeName;
    if (pipeName.size() >= prefix.size() && CStdStr(pipeName.substr(0, prefix.size())).CompareNoCase(kPipePrefix) == 0)
    {
        name = pipeName.substr(prefix.size());
    }
    if (name.empty())
    {
        return false;
    }
    std::string encoded = EncodeName(name);
    if (encoded.size() > kMaxEncodedLength)
    {
        encoded = ShortenEncoded(encoded, pipeName);
    }
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    if (base == nullptr || *base == '\0')
    {
        base = "/tmp";
    }
    const std::string candidate =
        std::string(base) + "/zelto-pipes-" + std::to_string(getuid()) + "/" + encoded + ".sock";
    // The size of sun_path includes the terminating zero, so a path of exactly that length is
    // refused too.
    if (candidate.size() >= sizeof(sockaddr_un::sun_path))
    {
        return false;
    }
    *path = CStdStr(candidate);
    return true;
}
