// The "Standard" KMX command groups, one per virtual device kind: "DRIVE", "DRIVE 2" and
// "DRIVE 3" (each built on the one before), "CONTROLLER", "AXIS", "PLC" and "PLC 2" (built on
// "PLC"), "SERVO". Each group creates its command sets and describes them in its own layout.
#pragma once

#include "core/xml/XXMLFile.h"
#include "kmx/CommandGroupBase_KMX.h"

class CCommandGroupStandard_KMX_Drive : public CCommandGroupBase_KMX
{
public:
    CCommandGroupStandard_KMX_Drive();
    // Appends the group's "CommandGroup" element to the parent and answers it; null on failure.
    CXXMLFile::CElement* WriteCommandGroupInfo(CXXMLFile* file, CXXMLFile::CElement* parent);
};

class CCommandGroupStandard_KMX_Drive2 : public CCommandGroupStandard_KMX_Drive
{
public:
    CCommandGroupStandard_KMX_Drive2();
    CXXMLFile::CElement* WriteCommandGroupInfo(CXXMLFile* file, CXXMLFile::CElement* parent);
};

class CCommandGroupStandard_KMX_Drive3 : public CCommandGroupStandard_KMX_Drive2
{
public:
    CCommandGroupStandard_KMX_Drive3();
    CXXMLFile::CElement* WriteCommandGroupInfo(CXXMLFile* file, CXXMLFile::CElement* parent);
};

class CCommandGroupStandard_KMX_Controller : public CCommandGroupBase_KMX
{
public:
    CCommandGroupStandard_KMX_Controller();
    CXXMLFile::CElement* WriteCommandGroupInfo(CXXMLFile* file, CXXMLFile::CElement* parent);
};

class CCommandGroupStandard_KMX_Axis : public CCommandGroupBase_KMX
{
public:
    CCommandGroupStandard_KMX_Axis();
    CXXMLFile::CElement* WriteCommandGroupInfo(CXXMLFile* file, CXXMLFile::CElement* parent);
};

class CCommandGroupStandard_KMX_Plc : public CCommandGroupBase_KMX
{
public:
    CCommandGroupStandard_KMX_Plc();
    CXXMLFile::CElement* WriteCommandGroupInfo(CXXMLFile* file, CXXMLFile::CElement* parent);
};

class CCommandGroupStandard_KMX_Plc2 : public CCommandGroupStandard_KMX_Plc
{
public:
    CCommandGroupStandard_KMX_Plc2();
    CXXMLFile::CElement* WriteCommandGroupInfo(CXXMLFile* file, CXXMLFile::CElement* parent);
};

class CCommandGroupStandard_KMX_Servo : public CCommandGroupBase_KMX
{
public:
    CCommandGroupStandard_KMX_Servo();
    CXXMLFile::CElement* WriteCommandGroupInfo(CXXMLFile* file, CXXMLFile::CElement* parent);
};
