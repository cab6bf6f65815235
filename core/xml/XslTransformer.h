// CXslTransformer: applies an XSLT 1.0 stylesheet to an XML text and gives back the result as
// UTF-8 text; the renderer of the parameter report's HTML and of any other document view. Both
// texts are documents, never paths: a transformation may not read or write files, create folders
// or reach the network, and a stylesheet that imports or includes another is refused.
#pragma once

#include "core/text/StdStr.h"

class CXslTransformer
{
public:
    // The result in the stylesheet's output method and encoding, read as the stream of an
    // output, its byte-order mark honoured. On failure false with the output untouched.
    bool Transform(const CStdStr& stylesheet, const CStdStr& source, CStdStr* output);
};
