// For tests that touch the settings store: a fresh temporary store root, named by
// ZELTO_REGISTRY_ROOT for the lifetime of the object and removed afterwards; the variable then
// names again the root it named before (an outer one of the whole program, or none).
#pragma once

#include "support/ScopedEnvironmentVariable.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

class CTemporarySettingsRoot
{
public:
    CTemporarySettingsRoot() : m_variable("ZELTO_REGISTRY_ROOT")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelto-settings-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            m_directory = pattern;
        }
        m_root = m_directory + "/registry";
        ::setenv("ZELTO_REGISTRY_ROOT", m_root.c_str(), 1);
    }

    ~CTemporarySettingsRoot()
    {
        m_variable.Restore();
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }

    CTemporarySettingsRoot(const CTemporarySettingsRoot&) = delete;
    CTemporarySettingsRoot& operator=(const CTemporarySettingsRoot&) = delete;

    // The store's root (created by the store on its first write) and the directory around it.
    const std::string& GetRoot() const { return m_root; }
    const std::string& GetDirectory() const { return m_directory; }

private:
    CScopedEnvironmentVariable m_variable;
    std::string m_directory;
    std::string m_root;
};
