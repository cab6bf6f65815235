// The interface kinds of the interface layer and the factories that make an interface object or
// a device-info handling from a kind name, with the byte-order sort of name lists.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDeviceInfoHandlingBase;
class CInterfaceBase;

// Empties the list and fills the nine kinds: "NI", "IXXAT", "Vector", "Kvaser", "RS232", "USB",
// "Socket", "TwinCAT", "IPC", always in this order.
bool GetInterfaceKinds(std::vector<CStdStr>* kinds);
// The interface class of the kind (compared without regard to case), named like the kind as
// the table spells it; none and false for any other name.
bool CreateInterface(const CStdStr& kind, std::unique_ptr<CInterfaceBase>& interfaceObject);
// An empty device-info handling of the kind; none and false for any other name, and for a kind
// whose handling this build does not have yet.
bool CreateDeviceInfoHandling(const CStdStr& kind, std::unique_ptr<CDeviceInfoHandlingBase>& handling);
// The code for an open of an interface name that no interface of the layer holds, after an Error
// line with the reason: for a CAN adapter's name ("IXXAT_...") 0x10000009 "Library not loaded"
// when none of the kind's libraries loads (each with the loader's reason), else 0x10000007 "Bad
// interface name" with the adapters the library lists; 0x10000007 for any other name.
uint32_t ReportUnlistedInterface(const CStdStr& interfaceName);
// The names in double quotes, separated by ", "; "none" for no name.
CStdStr QuoteNames(const std::vector<CStdStr>& names);
// Sorts in place into ascending byte order (a shorter prefix first).
void SortNames(std::vector<CStdStr>& names);
