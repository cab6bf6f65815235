// The report lengths of a HID device, read from its report descriptor as the HID capabilities
// give them: the bytes of the longest report of each kind with the report id byte in front (which
// every report has, 0 for a device without numbered reports), and 0 for a kind the device has
// none of.
#pragma once

#include <cstddef>
#include <cstdint>

struct SHidReportLengths
{
    uint16_t inputLength = 0;
    uint16_t outputLength = 0;
    uint16_t featureLength = 0;
    // Whether the reports carry report ids (the descriptor has a Report ID item).
    bool numbered = false;
};

// Walks the descriptor's short and long items (Report Size, Report Count, Report ID, Push and Pop
// of the globals; the Input, Output and Feature main items; the collections); false for an item cut
// off by the end of the descriptor, an empty descriptor, a report longer than 65534 bytes, and what
// the HID rules forbid: reserved item types and tags, a Report ID of 0 or above 255, a Pop without
// a Push, an End Collection without a Collection or a Collection left open, a Delimiter set that is
// nested, not opened, left open or holds a main item, and a data item without a report id in a
// descriptor that has report ids. The lengths are all 0 after a false answer.
bool ParseHidReportDescriptor(const uint8_t* descriptor, size_t size, SHidReportLengths& lengths);
