// Reads a text the way the XML parser will, without building anything, and finds what the parser
// must not be given: elements nested deeper than a limit (its recursion would exhaust the stack),
// character references to 0 or without proper digits (they would put NUL bytes into values), and
// processing instructions whose target runs straight into their content (the parser would
// overwrite the content's first byte) or is the declaration's own "xml", and declarations without
// attributes (they print back as such an instruction). Where the parser itself stops with an error, so does this.
#pragma once

#include <cstddef>

enum class EXmlMarkupFault
{
    None,
    NestedTooDeep,
    BadCharacterReference,
    BadProcessingInstruction,
};

struct SXmlMarkupFinding
{
    EXmlMarkupFault fault = EXmlMarkupFault::None;
    size_t offset = 0;  // of the markup at fault, from the start of the text
};

// The text ends at its first NUL.
SXmlMarkupFinding CheckXmlMarkup(const char* text, size_t maxDepth);
