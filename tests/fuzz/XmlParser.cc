// Fuzz target: the XML document. What parses prints, the print parses again and prints the same;
// no value holds a NUL byte.
#include "core/xml/XmlParser.h"
#include "tests/fuzz/FuzzCheck.h"

#include <memory>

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
    FuzzCheck(parser->SaveToText(&first), "a parsed document prints");
    FuzzCheck(first.find('\0') == CStdStr::npos, "no NUL byte in a printed document");
    // A second parse on the same document, as readers do.
    FuzzCheck(parser->ParseText(first), "a printed document parses again");
    CStdStr second;
    FuzzCheck(parser->SaveToText(&second), "a reparsed document prints");
    FuzzCheck(first == second, "a reparsed document prints the same");
    return 0;
}
