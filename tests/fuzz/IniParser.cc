// Fuzz target: the INI model's reader and writer. What loads is saved; what is saved loads again
// and saves to the same bytes.
#include "core/ini/IniFileParser.h"
#include "tests/fuzz/FuzzCheck.h"

#include <string>

namespace
{
bool SaveTo(CIniFileParser& parser, std::string* text)
{
    CIniMemoryStream stream;
    const bool saved = parser.Save(&stream);
    *text = stream.GetBytes();
    return saved;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIniMemoryStream input(std::string(reinterpret_cast<const char*>(data), size));
    CIniFileParser parser;
    parser.SetShowErrors(false);
    if (!parser.Load(&input))
    {
        return 0;
    }
    std::string first;
    FuzzCheck(SaveTo(parser, &first), "a loaded model saves");
    CIniMemoryStream saved(first);
    CIniFileParser reread;
    reread.SetShowErrors(false);
    FuzzCheck(reread.Load(&saved), "what is saved loads again");
    std::string second;
    FuzzCheck(SaveTo(reread, &second), "the reloaded model saves");
    FuzzCheck(first == second, "a reloaded model saves the same bytes");
    return 0;
}
