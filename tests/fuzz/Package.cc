// Fuzz target: the compound-file reader of firmware packages over arbitrary bytes (an in-memory
// file). Whatever opens is listed and read whole, folders and headers included; no stream read
// can give more bytes than the file holds.
#include "core/platform/MemFile.h"
#include "firmware/package/FirmwareFile.h"
#include "firmware/package/FirmwareInfo.h"
#include "firmware/package/StructuredFile.h"
#include "tests/fuzz/FuzzCheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

// Writes the input to an anonymous memory file and opens it by path twice, first with the
// structured-file reader, then with the firmware reader. The first pass feeds each listed stream
// path back into a read; the second hands each listed folder to the header read. Each reader has
// its own block, so the first is destroyed before the second opens the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int descriptor = ::memfd_create("package", MFD_CLOEXEC);
    if (descriptor < 0)
    {
        return 0;
    }
    // A short write also ends the run, since the length checks below need the file to hold exactly
    // size bytes.
    if (::write(descriptor, data, size) != static_cast<ssize_t>(size))
    {
        ::close(descriptor);
        return 0;
    }
    // This path leads to the file only while the descriptor is open, so the close comes after both
    // readers.
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    {
        CStructuredFile package;
        if (package.Open(path))
        {
            const CStructuredStorage root = package.OpenStoragePath("");
            std::vector<CStdStr> storages;
            std::vector<CStdStr> streams;
            package.ListStoragePaths(root.Get(), "", "", storages, true);
            package.ListStreams(root.Get(), "", "", streams, true);
            for (CStdStr stream : streams)
            {
                // With its first character dropped, \A\B becomes A\B and splits at the last
                // backslash into folder A and stream B.
                stream.erase(0, 1);
                const size_t separator = stream.rfind('\\');
                CMemFile bytes;
                const bool read = separator == std::string::npos
                                      ? package.ReadStream("", stream, &bytes)
                                      : package.ReadStream(stream.substr(0, separator), stream.substr(separator + 1), &bytes);
                // A refused read passes; only a successful one is held to the limit.
                FuzzCheck(!read || bytes.GetLength() <= size, "a stream holds no more bytes than the file");
            }
            CMemFile found;
            if (package.FindStreamByExtension(root.Get(), "txt", &found))
            {
                FuzzCheck(found.GetLength() <= size, "a stream found holds no more bytes than the file");
            }
        }
    }
    {
        CFirmwareFile package;
        if (package.Open(path))
        {
            std::vector<CStdStr> folders;
            package.ListFirmwareFolders(&folders);
            for (const CStdStr& folder : folders)
            {
                CFirmwareInfo info;
                package.ReadHeader(folder, &info);
            }
            package.FindStoragePath("Prax2Firmware1");
            package.Close();
        }
    }
    ::close(descriptor);
    return 0;
}
