// CCtoConfiguration: one ctoConfiguration of a device description: a uniqueID, an optional
// password (CCtoPassword, kept as read but never shown) and its CTO parameters (CCtoParameter:
// an enumeration text and number with the parameter they name).
#pragma once

#include "core/text/StdStr.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/PasswordText.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

class CXmlHandle;

class CCtoPassword
{
public:
    CCtoPassword() = default;
    virtual ~CCtoPassword() = default;

    void CopyFrom(const CCtoPassword& other) { m_password = other.m_password; }
    const CPasswordText& GetPassword() const { return m_password; }
    void SetPassword(const CPasswordText& password) { m_password = password; }

private:
    CPasswordText m_password;
};

// What streams and test frameworks show of a CTO password: the mask.
inline std::ostream& operator<<(std::ostream& stream, const CCtoPassword& password)
{
    return stream << password.GetPassword();
}

inline void PrintTo(const CCtoPassword& password, std::ostream* stream)
{
    *stream << password.GetPassword();
}

class CCtoParameter
{
public:
    CCtoParameter() = default;
    virtual ~CCtoParameter() = default;
    CCtoParameter(const CCtoParameter&) = delete;
    CCtoParameter& operator=(const CCtoParameter&) = delete;

    void CopyFrom(const CCtoParameter& other);

    const CStdStr& GetEnum() const { return m_enum; }
    void SetEnum(const CStdStr& text) { m_enum = text; }
    int64_t GetEnumValue() const { return m_enumValue; }
    void SetEnumValue(int64_t value) { m_enumValue = value; }
    CParameterReference& GetReference() { return m_reference; }
    const CParameterReference& GetReference() const { return m_reference; }

private:
    CStdStr m_enum;
    int64_t m_enumValue = 0;
    CParameterReference m_reference;
};

class CCtoConfiguration
{
public:
    CCtoConfiguration() = default;
    virtual ~CCtoConfiguration() = default;
    CCtoConfiguration(const CCtoConfiguration&) = delete;
    CCtoConfiguration& operator=(const CCtoConfiguration&) = delete;

    CCtoConfiguration& CopyFrom(const CCtoConfiguration& other);
    // Replaces the password by an empty one; 1.
    int CreatePassword();
    // With the cursor on a ctoConfiguration element: appends its ctoParameter children until one
    // lacks enum, a numeric enumValue or a readable reference (0; those before it stay). No
    // ctoParameter child is 0 too. The cursor ends on the ctoConfiguration element.
    int ReadParameters(CXmlHandle& cursor);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    CCtoPassword* GetPassword() const { return m_password.get(); }
    const std::vector<std::unique_ptr<CCtoParameter>>& GetParameters() const { return m_parameters; }

private:
    CStdStr m_uniqueID;
    std::unique_ptr<CCtoPassword> m_password;
    std::vector<std::unique_ptr<CCtoParameter>> m_parameters;
};

// Reads the required paramIDRef and the optional varDeclarationIDRef children (attribute
// uniqueIDRef of each) of the element at the cursor into the reference; 0 when paramIDRef is
// missing or either child lacks uniqueIDRef. The cursor ends where it started.
int ReadCtoParameterReference(CXmlHandle& cursor, CParameterReference& reference);
