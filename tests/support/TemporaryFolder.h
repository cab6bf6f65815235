// A fresh temporary folder for the lifetime of the object, removed afterwards, with helpers to
// write, read and list the files in it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Copying is deleted because the destructor of either copy would remove the folder that the other
// still uses.
class CTemporaryFolder
{
public:
    CTemporaryFolder()
    {
        // mkdtemp overwrites the six X in the string itself, so pattern holds the real folder name
        // afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            m_folder = pattern;
        }
    }
    ~CTemporaryFolder()
    {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not let out.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CTemporaryFolder(const CTemporaryFolder&) = delete;
    CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;

    const std::string& GetFolder() const { return m_folder; }
    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }
    // Replaces a file of that name. The unnamed stream is closed at the end of its statement, so
    // the content is written out before the path is returned.
    std::string WriteFile(const std::string& name, const std::string& content) const
    {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // A file that can't be opened reads as empty text, just like an empty file.
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream stream(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    // The names in the folder, sorted.
    std::vector<std::string> List() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        // Subfolders are listed by name but not entered; a folder that can't be read gives an
        // empty list.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, ignored))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_folder;
};
