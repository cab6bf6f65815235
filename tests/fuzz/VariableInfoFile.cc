// Fuzz target: a PLC variable information file read from the input. Whatever the input, the read
// keeps nothing when it fails; what it keeps holds only what the input held: no more variables
// than the input names, names and types that stand in the input (entities aside), an address
// only where the input gives one; and a lookup answers the first variable of a name.
#include "core/xml/XmlHandle.h"
#include "family_gateways/lumo/VariableInfoFile.h"
#include "tests/fuzz/FuzzCheck.h"

#include <string_view>

namespace
{
size_t CountOf(std::string_view text, std::string_view part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    {
        ++count;
    }
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CXmlHandle handle;
    if (!handle.ParseBuffer(input.data(), input.size()))
    {
        return 0;
    }
    CVariableInfoFile file;
    const bool read = file.ReadVariables(handle);
    const auto& variables = file.Variables();
    if (!read)
    {
        FuzzCheck(variables.empty(), "a failed read keeps no variable");
        return 0;
    }
    FuzzCheck(variables.size() <= CountOf(input, "Variable"), "no more variables than the input names");
    // Entity and character references make texts that need not stand in the input as they are.
    const bool literal = input.find('&') == std::string_view::npos;
    const bool addresses = input.find("SelectionAddress") != std::string_view::npos;
    for (const CVariableInfoFile::CVariable& variable : variables)
    {
        FuzzCheck(!literal || input.find(variable.name) != std::string_view::npos, "a name stands in the input");
        FuzzCheck(!literal || input.find(variable.type) != std::string_view::npos, "a type stands in the input");
        FuzzCheck(addresses || variable.selectionAddress == 0, "an address only where the input gives one");
        uint64_t address = 0;
        FuzzCheck(file.GetSelectionAddress(variable.name, &address), "every name read is found");
        for (const CVariableInfoFile::CVariable& first : variables)
        {
            if (first.name == variable.name)
            {
                FuzzCheck(address == first.selectionAddress, "a lookup answers the first variable of the name");
                break;
            }
        }
    }
    return 0;
}
