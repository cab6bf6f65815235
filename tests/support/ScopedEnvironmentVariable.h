// Remembers an environment variable (and sets it, when given a value) for the lifetime of the
// object, then puts back what was there before: set again to its old value, or unset.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class CScopedEnvironmentVariable
{
public:
    // Only remembers the variable: the test changes it as it likes.
    explicit CScopedEnvironmentVariable(const char* name) : m_name(name)
    {
        if (const char* value = std::getenv(name))
        {
            m_previous = value;
        }
    }
    CScopedEnvironmentVariable(const char* name, const std::string& value) : CScopedEnvironmentVariable(name)
    {
        setenv(name, value.c_str(), 1);
    }
    ~CScopedEnvironmentVariable() { Restore(); }
    CScopedEnvironmentVariable(const CScopedEnvironmentVariable&) = delete;
    CScopedEnvironmentVariable& operator=(const CScopedEnvironmentVariable&) = delete;

    // Puts the remembered value back now (again on destruction).
    void Restore() const
    {
        if (m_previous)
        {
            setenv(m_name.c_str(), m_previous->c_str(), 1);
        }
        else
        {
            unsetenv(m_name.c_str());
        }
    }

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};
