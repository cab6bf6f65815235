// The levels of log messages: the category a message is filed under. A communication level names
// one of the four layers, a user-defined level carries a free name, and the all-level exists only
// inside the filter, where it matches every level.
#pragma once

#include "core/text/StdStr.h"

class CLogMessageLevel
{
public:
    CLogMessageLevel() = default;
    explicit CLogMessageLevel(CStdStr name);
    CLogMessageLevel(const CLogMessageLevel& source);
    CLogMessageLevel& operator=(const CLogMessageLevel& source);
    virtual ~CLogMessageLevel();

    const CStdStr& GetName() const { return *m_name; }
    void SetName(CStdStr text);

protected:
    // A level whose name is a text that lives as long as the program (no copy of its own).
    struct SSharedName
    {
        const CStdStr& text;
    };
    explicit CLogMessageLevel(SSharedName name);

private:
    CStdStr m_ownName;
    // The level's name: its own, or a shared text.
    const CStdStr* m_name = &m_ownName;
};

// Layer types of communication levels: 0 virtual command set, 1 device command set, 2 protocol
// stack, 3 interface.
class CCommunicationMessageLevel : public CLogMessageLevel
{
public:
    explicit CCommunicationMessageLevel(int layerType);
    int GetLayerType() const { return m_layerType; }

private:
    int m_layerType;
};

class CUserDefinedMessageLevel : public CLogMessageLevel
{
public:
    explicit CUserDefinedMessageLevel(CStdStr name);
};

class CAllMessageLevel : public CLogMessageLevel
{
public:
    CAllMessageLevel();
};

// The three-character name of a layer type: "KMX", "DCS", "PS ", " I ", " ? " for any other.
CStdStr GetLayerTypeName(int layerType);
// True and the layer type when the text is "KMX", "DCS", "PS" or "I" (exact, case-sensitive).
bool ParseLayerTypeName(const CStdStr& text, int& layerType);
