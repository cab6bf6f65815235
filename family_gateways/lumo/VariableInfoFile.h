// CVariableInfoFile: the table of a PLC program's variables that the programming project leaves
// in its folder as a file whose name ends in "VariableInfo.xml". It finds the first such file
// under a project path (subfolders depth first, entries in name order, folder links not followed,
// the search bounded), reads the "Variable" children of the root element and answers the
// selection address of a variable name.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <filesystem>
#include <vector>

class CXmlHandle;

class CVariableInfoFile
{
public:
    // One variable of the file.
    struct CVariable
    {
        CStdStr name;
        CStdStr type;
        uint64_t selectionAddress = 0;
    };

    // The deepest folder level and the most directory entries one search looks at.
    static constexpr int kMaxDepth = 32;
    static constexpr size_t kMaxEntries = 100000;

    // Finds the file under the path and appends its variables; false for an empty path, when no
    // file is found or the file cannot be read or parsed, or when a variable's SelectionAddress
    // is not a number of at most 64 bits (nothing of that file is then kept).
    bool Load(const CStdStr& projectPath);
    // The first file, in the search order, whose name ends in "VariableInfo.xml" (case included);
    // the path may end in '/' or '\'.
    static bool FindFile(const CStdStr& folderPath, std::filesystem::path* found);
    // Appends the "Variable" children of the root element of the handle's document, in document
    // order; false, with nothing appended, when a SelectionAddress is not a number of at most 64 bits.
    bool ReadVariables(CXmlHandle& handle);
    // The address of the first variable whose name equals the given one exactly; false (address
    // untouched) when there is none.
    bool GetSelectionAddress(const CStdStr& name, uint64_t* selectionAddress) const;
    // A SelectionAddress text: "0x"/"0X"/"#x" hexadecimal, else decimal; false for anything that
    // is not such a number of at most 64 bits.
    static bool ParseSelectionAddress(const CStdStr& text, uint64_t* value);

    const std::vector<CVariable>& Variables() const { return m_variables; }

private:
    static bool Search(const std::filesystem::path& folder, int depth, size_t* visited, std::filesystem::path* found);
    static bool ReadVariable(CXmlHandle& handle, CVariable* variable);

    std::vector<CVariable> m_variables;
};
