// The command information of a port: a "CommandInfo" tree with one "CommandGroup", named by the
// port name, holding the description of each of the port's commands in order.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/text/StdStr.h"
#include "core/xml/XXMLFile.h"

#include <initializer_list>

// Adds the tree to the file; true when every command's description was written (all are tried).
bool AddPortCommandInfo(CXXMLFile& file, const CStdStr& portName, std::initializer_list<const CCommandRoot*> commands);
