// A temporary PLC project folder for the tests: files written under it by relative path, the
// whole tree removed at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

class CLumoProjectFolder
{
public:
    CLumoProjectFolder()
    {
        std::random_device random;
        m_root = std::filesystem::temp_directory_path() / ("lumo-project-" + std::to_string(random()));
        std::filesystem::create_directories(m_root);
    }
    ~CLumoProjectFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    CLumoProjectFolder(const CLumoProjectFolder&) = delete;
    CLumoProjectFolder& operator=(const CLumoProjectFolder&) = delete;

    void Write(const std::string& relativePath, const std::string& content) const
    {
        const std::filesystem::path path = m_root / relativePath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }
    // A file of variables: each pair a Name and a SelectionAddress text.
    static std::string Variables(std::initializer_list<std::pair<std::string, std::string>> variables)
    {
        std::string text = "<?xml version=\"1.0\"?>\n<VariableInfo>\n";
        for (const auto& [name, address] : variables)
        {
            text += "  <Variable Name=\"" + name + "\" Type=\"INT\" SelectionAddress=\"" + address + "\"/>\n";
        }
        return text + "</VariableInfo>\n";
    }
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};
