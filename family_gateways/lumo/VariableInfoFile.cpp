/*
 * Turns a project folder into an in-memory list of variable addresses. Load runs the whole path: a
 * bounded folder search picks one file, the XML parser reads it, and ReadVariables gathers the
 * entries in a local list that joins m_variables only when every address parsed. Repeated loads
 * therefore add up, and a lookup scans from the front, so an earlier entry hides a later one of
 * the same name.
 */
#include "family_gateways/lumo/VariableInfoFile.h"

#include "core/xml/XmlHandle.h"
#include "core/xml/XmlParser.h"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <system_error>

namespace
{
const std::string kFileEnding = "VariableInfo.xml";

bool EndsWithFileEnding(const std::string& name)
{
    return name.size() >= kFileEnding.size() &&
           name.compare(name.size() - kFileEnding.size(), kFileEnding.size(), kFileEnding) == 0;
}
}

bool CVariableInfoFile::Search(const std::filesystem::path& folder, int depth, size_t* visited,
                               std::filesystem::path* found)
{
    namespace fs = std::filesystem;
    // The start folder is depth 0. A folder below the limit counts as holding no match, and the
    // search goes on with its siblings.
    if (depth > kMaxDepth)
    {
        return false;
    }
    std::error_code error;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
    {
        return false;
    }
    std::vector<fs::directory_entry> sorted;
    for (const fs::directory_entry& entry : entries)
    {
        // The count is shared by all levels of the recursion. Once it is past the limit, any
        // further folder with entries fails at its first one, but the callers still go through the
        // entries they had already sorted.
        if (++*visited > kMaxEntries)
        {
            return false;
        }
        sorted.push_back(entry);
    }
    // Directory iteration has no defined order; sorting makes the same tree give the same file
    // each time.
    std::sort(sorted.begin(), sorted.end(), [](const fs::directory_entry& left, const fs::directory_entry& right) {
        return left.path().filename().string() < right.path().filename().string();
    });
    for (const fs::directory_entry& entry : sorted)
    {
        // A link to a folder is not followed, so a loop of links cannot hold the search.
        if (entry.is_symlink(error) && entry.is_directory(error))
        {
            continue;
        }
        if (entry.is_directory(error))
        {
            // A subfolder is searched completely when its name comes up, so "a/xVariableInfo.xml"
            // is found before "bVariableInfo.xml" beside folder "a".
            if (Search(entry.path(), depth + 1, visited, found))
            {
                return true;
            }
        }
        else if (entry.is_regular_file(error) && EndsWithFileEnding(entry.path().filename().string()))
        {
            *found = entry.path();
            return true;
        }
    }
    return false;
}

bool CVariableInfoFile::FindFile(const CStdStr& folderPath, std::filesystem::path* found)
{
    std::string folder = folderPath;
    // The size test keeps a lone "/" as the root folder instead of stripping it to an empty path.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
    {
        folder.pop_back();
    }
    if (folder.empty() || found == nullptr)
    {
        return false;
    }
    size_t visited = 0;
    return Search(folder, 0, &visited, found);
}

bool CVariableInfoFile::ParseSelectionAddress(const CStdStr& text, uint64_t* value)
{
    std::string digits = text;
    int base = 10;
    // A prefix needs at least one character after it: "0x" alone stays decimal and fails at the
    // 'x'.
    if (digits.size() > 2 && (digits[0] == '0' || digits[0] == '#') && (digits[1] == 'x' || digits[1] == 'X'))
    {
        base = 16;
        digits = digits.substr(2);
    }
    if (digits.empty())
    {
        return false;
    }
    uint64_t result = 0;
    for (char character : digits)
    {
        const int digit = std::isdigit(static_cast<unsigned char>(character))
                              ? character - '0'
                              : (base == 16 && std::isxdigit(static_cast<unsigned char>(character))
                                     ? std::tolower(static_cast<unsigned char>(character)) - 'a' + 10
                                     : -1);
        // Tests for overflow before multiplying. In decimal, 1844674407370955161 may still take a
        // final 5, which gives the 64-bit maximum, but not a 6.
        if (digit < 0 || result > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
        {
            return false;
        }
        result = result * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    *value = result;
    return true;
}

bool CVariableInfoFile::ReadVariable(CXmlHandle& handle, CVariable* variable)
{
    handle.GetAttributeText("Name", &variable->name);
    handle.GetAttributeText("Type", &variable->type);
    CStdStr address;
    // A variable without the attribute is kept with address 0; only a text that is present and
    // does not parse fails the file.
    if (!handle.GetAttributeText("SelectionAddress", &address))
    {
        variable->selectionAddress = 0;
        return true;
    }
    return ParseSelectionAddress(address, &variable->selectionAddress);
}

bool CVariableInfoFile::Load(const CStdStr& projectPath)
{
    std::filesystem::path file;
    if (!FindFile(projectPath, &file))
    {
        return false;
    }
    XML_PARSER parser;
    if (!parser.LoadFile(file.string()))
    {
        return false;
    }
    CXmlHandle handle;
    handle.AttachParser(&parser);
    return ReadVariables(handle);
}

bool CVariableInfoFile::ReadVariables(CXmlHandle& handle)
{
    // A document without variables is a success that appends nothing.
    if (!handle.ResetCursor() || !handle.GoToChildElement("Variable", 0))
    {
        return true;
    }
    // One walk along the siblings: a file of many variables is read in a time that grows with it.
    std::vector<CVariable> variables;
    bool good = true;
    do
    {
        CVariable variable;
        good = ReadVariable(handle, &variable);
        variables.push_back(std::move(variable));
    } while (good && handle.GoToNextSiblingElement("Variable"));
    // The cursor leaves the siblings before the result is looked at, so success and failure both
    // end on the parent element.
    handle.GoToParentElement();
    if (!good)
    {
        return false;
    }
    m_variables.insert(m_variables.end(), std::make_move_iterator(variables.begin()),
                       std::make_move_iterator(variables.end()));
    return true;
}

bool CVariableInfoFile::GetSelectionAddress(const CStdStr& name, uint64_t* selectionAddress) const
{
    for (const CVariable& variable : m_variables)
    {
        if (variable.name == name)
        {
            *selectionAddress = variable.selectionAddress;
            return true;
        }
    }
    return false;
}
