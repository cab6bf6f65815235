// The main of a fuzz target built as a plain program: feeds every file of the folders (or the
// files) named on the command line to the target once, so that a corpus replays in any build.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Replay(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
}

int main(int argc, char** argv)
{
    size_t count = 0;
    for (int argument = 1; argument < argc; ++argument)
    {
        const std::filesystem::path path(argv[argument]);
        if (std::filesystem::is_directory(path))
        {
            for (const auto& entry : std::filesystem::directory_iterator(path))
            {
                if (entry.is_regular_file())
                {
                    Replay(entry.path());
                    ++count;
                }
            }
        }
        else
        {
            Replay(path);
            ++count;
        }
    }
    std::printf("%zu inputs replayed\n", count);
    return count != 0 ? 0 : 1;
}
