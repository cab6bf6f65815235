// The text encodings a device description may come in, made into the UTF-8 the parser and the
// parameter model work in: UTF-8 with or without a byte order mark is kept (and must be valid);
// UTF-16 with a byte order mark, and documents declared ISO-8859-1 or windows-1252, are converted;
// any other declared encoding is refused.
#pragma once

#include "core/text/StdStr.h"

#include <cstddef>
#include <string>
#include <string_view>

// The document as UTF-8, without a byte order mark, in *utf8: a view of the bytes themselves when
// they are UTF-8 already (no copy of a large document), else of the conversion made in *converted.
// False with the reason in *error.
bool DescriptionTextToUtf8(const char* bytes, size_t size, std::string* converted, std::string_view* utf8,
                           CStdStr* error);
