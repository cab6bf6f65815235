// Fuzz target: the XML document. What parses prints, unless the input holds what XML cannot
// carry (raw, or as a character reference); the print holds XML characters only, parses again
// and prints the same; no value holds a NUL byte.
#include "core/xml/XmlParser.h"
#include "core/xml/XmlPrinter.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace
{
bool HoldsOnlyXmlCharacters(std::string_view text)
{
    for (size_t position = 0; position < text.size();)
    {
        const size_t length = XmlCharacterLength(text, position);
        if (length == 0)
        {
            return false;
        }
        position += length;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto parser = std::make_unique<XML_PARSER>();
    if (!parser->ParseBuffer(reinterpret_cast<const char*>(data), size))
    {
        // An empty buffer is refused before any parse, so it has no reason of its own.
        FuzzCheck(size == 0 || !parser->GetParseError().empty(), "a failed parse tells why");
        return 0;
    }
    CStdStr first;
    if (!parser->SaveToText(&first))
    {
        // The parse reads the input up to its first NUL.
        const std::string_view input(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
        FuzzCheck(!parser->GetSaveError().empty(), "a document that does not print tells why");
        FuzzCheck(!HoldsOnlyXmlCharacters(input) || input.find("&#") != std::string_view::npos,
                  "only what XML cannot carry stops a print");
        return 0;
    }
    FuzzCheck(HoldsOnlyXmlCharacters(first), "a printed document holds XML characters only");
    FuzzCheck(first.find('\0') == CStdStr::npos, "no NUL byte in a printed document");
    // A second parse on the same document, as readers do.
    FuzzCheck(parser->ParseText(first), "a printed document parses again");
    CStdStr second;
    FuzzCheck(parser->SaveToText(&second), "a reparsed document prints");
    FuzzCheck(first == second, "a reparsed document prints the same");
    return 0;
}
