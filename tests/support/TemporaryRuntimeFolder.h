// For tests that start the device simulator through the library: a fresh temporary folder named
// by XDG_RUNTIME_DIR for the lifetime of the object (so that the simulator's pipe sockets stay out
// of the user's folders), with helpers to write files into it, and a look at the processes the test
// started. The folder is removed afterwards.
#pragma once

#include "tests/support/ScopedEnvironmentVariable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class CTemporaryRuntimeFolder
{
public:
    CTemporaryRuntimeFolder() : m_variable("XDG_RUNTIME_DIR")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelto-runtime-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            m_folder = pattern;
        }
        ::setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    }
    ~CTemporaryRuntimeFolder()
    {
        m_variable.Restore();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CTemporaryRuntimeFolder(const CTemporaryRuntimeFolder&) = delete;
    CTemporaryRuntimeFolder& operator=(const CTemporaryRuntimeFolder&) = delete;

    const std::string& GetFolder() const { return m_folder; }
    // The pipe sockets' folder and what it holds, sorted.
    std::string GetSocketFolder() const { return m_folder + "/zelto-pipes-" + std::to_string(::getuid()); }
    std::vector<std::string> ListSocketFolder() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(GetSocketFolder(), ignored))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes the file (relative path, folders made on the way); with executable set, mode 0700.
    std::string WriteFile(const std::string& name, const std::string& text, bool executable = false) const
    {
        const std::filesystem::path path = std::filesystem::path(m_folder) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        if (executable)
        {
            ::chmod(path.c_str(), 0700);
        }
        return path.string();
    }

    // The ids of this process's children, alive or not yet reaped (zombies included).
    static std::vector<int> ListChildren()
    {
        std::vector<int> children;
        DIR* proc = ::opendir("/proc");
        if (proc == nullptr)
        {
            return children;
        }
        while (const dirent* entry = ::readdir(proc))
        {
            const int id = std::atoi(entry->d_name);
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string line;
            if (id <= 0 || !std::getline(stat, line) || line.rfind(')') == std::string::npos)
            {
                continue;
            }
            // "pid (name) state ppid ...": the name may hold blanks, so read after its ')'.
            char state = 0;
            int parent = 0;
            if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &state, &parent) == 2 &&
                parent == ::getpid())
            {
                children.push_back(id);
            }
        }
        ::closedir(proc);
        return children;
    }

private:
    CScopedEnvironmentVariable m_variable;
    std::string m_folder;
};
