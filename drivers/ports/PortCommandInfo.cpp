/*
 * Hangs a port's command descriptions below the root of the caller's XML file, with each command
 * writing its own part.
 */
#include "drivers/ports/PortCommandInfo.h"

bool AddPortCommandInfo(CXXMLFile& file, const CStdStr& portName, std::initializer_list<const CCommandRoot*> commands)
{
    CXXMLFile::CElement* commandInfo = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
    commandInfo->SetName("CommandInfo");
    CXXMLFile::CElement* group = CXXMLFile::CElement::AddChildElement(commandInfo);
    group->SetName("CommandGroup");
    group->SetAttribute("Name", portName);
    bool written = true;
    for (const CCommandRoot* command : commands)
    {
        // The call stands left of &&, so commands after a failed one are still written.
        written = command->WriteCommandInfo(&file, group, 0) != nullptr && written;
    }
    return written;
}
