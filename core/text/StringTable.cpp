/*
 * Maps numeric ids to fixed English message texts and labels. The table is a compile-time
 * constant, and the lookup is a binary search over it, so nothing has to be set up before the
 * first call and concurrent lookups share no changing state. The search depends on the ascending
 * order of the ids: a new entry must go in at its sorted place, or it and others may no longer be
 * found. CStdStr's constructor from an id copies the text found here.
 */
#include "core/text/StringTable.h"

#include <algorithm>
#include <iterator>

namespace
{
// Some texts are printf formats, so whoever formats them must pass matching arguments in the order
// of the placeholders: entry 1093 takes two integers and then a string, and entry 9240 takes two
// strings. Changing a placeholder therefore means changing its callers too.
struct SStringTableEntry
{
    // Ids have gaps and must be unique; of two equal ids the search would reach only the first.
    // CStdStr masks ids to 16 bits, so an id above 65535 could not be reached through it.
    unsigned int id;
    const char* text;
};

// Sorted by id.
constexpr SStringTableEntry kStringTable[] = {
    {1078, "Value is not a hexadecimal number."},
    {1079, "Value is too large."},
    {1080, "Value is too small."},
    {1081, "Value is not a decimal number."},
    {1082, "Negative value is not allowed."},
    {1083, "Value is too large or has too many decimal places."},
    {1090, "New Line detected. (Line %i/Column %i)"},
    {1091, "CarriageReturn detected. (Line %i/Column %i)"},
    {1092, "End of file detected. (Line %i/Column %i)"},
    {1093, "Bad Symbol detected. (Line %i/Column %i): '%s'"},
    {1100, "Error opening ReadMe file."},
    {1143, "Firmware update is not supported!"},
    {1144, "Software Version of Firmware File is not supported!"},
    {1176, "Hardware Version of Firmware File is not correct!"},
    {1177, "Firmware file is not correct!"},
    {1178, "Connect the controller to the USB interface."},
    {1179, "No Update Method detected!"},
    {1180, "Failed starting Update Method!"},
    {1181, "No file selected"},
    {1182, "Firmware download successful"},
    {1183, "Firmware download failed"},
    {1184, "Warning! Do NOT interrupt this download!"},
    {1185, "Starting Firmware Download"},
    {1190, "Failed updating Serial Number!"},
    {9226, "Parameter Upload Report"},
    {9227, "File format is not supported."},
    {9228, "Old Value"},
    {9229, "New Value"},
    {9230, "Old Process Object"},
    {9231, "Process is running.\nParameter conversion can not be started."},
    {9232, "Failed starting parameter conversion."},
    {9235, "Upload Parameters"},
    {9236, "Download Parameters"},
    {9237, "Convert Parameters"},
    {9238, "Uploading Parameter to %s File"},
    {9239, "Downloading Parameter from %s File"},
    {9240, "Converting %s File to %s File"},
    {9241, "Starting Parameter Upload"},
    {9242, "Starting Parameter Download"},
    {9243, "Starting Parameter Conversion"},
    {9244, "Parameter Upload stopped"},
    {9245, "Parameter Download stopped"},
    {9246, "Parameter Conversion stopped"},
    {9247, "Parameter Upload succeeded"},
    {9248, "Parameter Download succeeded"},
    {9249, "Parameter Conversion succeeded"},
    {9250, "Parameter Upload failed"},
    {9251, "Parameter Download failed"},
    {9252, "Parameter Conversion failed"},
    {9253, "Process is running.\nParameter Upload can not be started."},
    {9254, "Failed starting Parameter Upload."},
    {9255, "Process is running.\nParameter Download can not be started."},
    {9256, "Failed starting Parameter Download"},
    {9259, "Loading File"},
    {9260, "Storing File"},
    {9261, "Error Saving Parameters"},
    {9262, "Error Restoring Parameters"},
    {9263, "Error Loading File"},
    {9264, "Error Storing File"},
    {9265, "Software Version"},
    {9266, "Remarks"},
    {9267, "Index"},
    {9268, "Sub"},
    {9269, "Parameter Name"},
    {9270, "Value"},
    {9271, "Error Code"},
    {9272, "Error Description"},
    {9273, "Old Version"},
    {9274, "New Version"},
    {9275, "Old Parameter Name"},
    {9276, "Old Direct Address"},
    {9277, "New Parameter Name"},
    {9278, "New Direct Address"},
    {9279, "Parameter Values Converted"},
    {9280, "Error Writing Values to Device"},
    {9281, "Error Reading Values from Device"},
    {9282, "Error Writing Values to File"},
    {9283, "Error Reading Values from File"},
    {9284, "Failed Creating Report"},
    {9286, "Report"},
    {9287, "Date"},
    {9288, "File"},
    {9289, "Device"},
    {9290, "Failed Opening File"},
    {9291, "Failed Creating File"},
    {9292, "Failed Parsing File"},
    {9294, "Direct Addresses Converted"},
    {9295, "Failed Reading Parameter"},
    {9296, "Internal Error"},
    {9299, "Parameter Download Report"},
    {9300, "Parameter Conversion Report"},
    {9301, "New Process Object"},
    {9302, "Parameters Uploaded"},
    {9303, "Failed Uploading Parameters"},
    {9310, "Do you want to continue?"},
    {9314, "Parameters exported"},
    {9315, "Failed exporting parameters"},
    {9318, "The existing parameter file will be overwritten."},
};
}

// The returned pointer refers to a string literal, so it stays valid for the whole run and must
// not be freed or written to. An unknown id gives null, which a caller has to test before using
// the text.
const char* LookUpStringTable(unsigned int stringId)
{
    const auto end = std::end(kStringTable);
    // Finds the first entry whose id is not below the one asked for, which need not be a match:
    // 1084 lands on entry 1090, and 5000 lands on 9226.
    const auto it = std::lower_bound(std::begin(kStringTable), end, stringId,
                                     [](const SStringTableEntry& entry, unsigned int id) { return entry.id < id; });
    // The end test must come first, because an id above the last entry, such as 9319, gives the
    // end position, which must not be dereferenced. Comparing the ids then rejects the gaps.
    return (it != end && it->id == stringId) ? it->text : nullptr;
}
