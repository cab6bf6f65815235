// Fuzz target: the streaming INI reader. The first line of the input names a section and a key
// (separated by a tab), the rest is the text; a value found must stand in the text after the key
// and its equals sign (an empty one may be a line of the key alone), and holds no carriage return.
#include "core/ini/IniFile.h"
#include "tests/fuzz/FuzzCheck.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    const std::string names = input.substr(0, lineEnd);
    const std::string text = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
    const size_t tab = names.find('\t');
    const std::string section = names.substr(0, tab);
    const std::string key = tab == std::string::npos ? std::string() : names.substr(tab + 1);

    CIniMemoryStream stream(text);
    CIniFile reader;
    reader.Attach(&stream);
    for (int lookup = 0; lookup < 2; ++lookup)
    {
        CStdStr value;
        if (reader.GetValueText(section, key, &value))
        {
            // A line without an equals sign is all key, with the empty value.
            const std::string line = value.empty() ? key : key + "=" + value;
            const size_t at = text.find(line);
            FuzzCheck(at != std::string::npos, "a value found stands in the text after its key");
            FuzzCheck(value.find('\r') == std::string::npos, "a value holds no carriage return");
        }
    }
    return 0;
}
