/*
 * Flattens an open package into a set of text lines, so two packages compare equal whatever order
 * their entries are listed in. Storages are listed first, then each listed stream is read back by
 * folder and name and its bytes appended in hexadecimal.
 */
#include "tests/firmware/package/PackageListing.h"

#include "core/platform/MemFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::string Hex(const CMemFile& file)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint64_t i = 0; i < file.GetLength(); ++i)
    {
        // High digit first, so the byte 0x68 becomes "68".
        text += kDigits[file.GetData()[i] >> 4];
        text += kDigits[file.GetData()[i] & 0xF];
    }
    return text;
}
}

std::set<std::string> ListPackage(const CStructuredFile& package, bool whole)
{
    std::set<std::string> lines;
    const CStructuredStorage root = package.OpenStoragePath("");
    std::vector<CStdStr> storages;
    const bool storagesListed = package.ListStoragePaths(root.Get(), "", "", storages, true);
    // Without whole, a failed listing is tolerated and the paths gathered before it still count.
    EXPECT_TRUE(storagesListed || !whole);
    for (const CStdStr& path : storages)
    {
        lines.insert("storage " + path);
    }
    std::vector<CStdStr> streams;
    const bool streamsListed = package.ListStreams(root.Get(), "", "", streams, true);
    EXPECT_TRUE(streamsListed || !whole);
    for (CStdStr path : streams)
    {
        // With an empty prefix a stream path starts with a backslash, "\A\B\200.bin", which
        // storage paths lack.
        path.erase(0, 1);
        const size_t separator = path.rfind('\\');
        // "A\B\200.bin" splits into "A\B" and "200.bin"; "top.txt" has no separator and is read
        // from the root, the empty folder.
        const CStdStr folder = separator == std::string::npos ? CStdStr() : CStdStr(path.substr(0, separator));
        const CStdStr name = separator == std::string::npos ? path : CStdStr(path.substr(separator + 1));
        CMemFile bytes;
        const bool read = package.ReadStream(folder, name, &bytes);
        EXPECT_TRUE(read || !whole) << path;
        if (read)
        {
            lines.insert("stream " + path + " " + Hex(bytes));
        }
    }
    return lines;
}
