// A package as the tests compare it: every storage ("storage A\B") and every stream with its bytes
// in hexadecimal ("stream A\B\c.txt 6869"), as our reader lists and reads them; olefile's listing
// has the same form.
#pragma once

#include "firmware/package/StructuredFile.h"

#include <set>
#include <string>

// With whole, every listing and read must succeed (a failure fails the test); without, what fails
// is left out.
std::set<std::string> ListPackage(const CStructuredFile& package, bool whole = true);
