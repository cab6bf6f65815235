// The templates of the library's dialogs, one block per template in the order of their ids.
#include "api/ui/DialogTemplate.h"

namespace
{
constexpr const char* kDialogFont = "MS Shell Dlg 2";
constexpr int kDialogPointSize = 8;
constexpr auto kDefaultButton = EUiControlKind::DefaultButton;
constexpr auto kButton = EUiControlKind::Button;
constexpr auto kLabel = EUiControlKind::Label;
constexpr auto kComboBox = EUiControlKind::ComboBox;
constexpr auto kEdit = EUiControlKind::Edit;
constexpr auto kGroupBox = EUiControlKind::GroupBox;
constexpr auto kReadOnlyEdit = EUiControlKind::ReadOnlyEdit;
constexpr auto kWarningLabel = EUiControlKind::WarningLabel;
constexpr auto kListView = EUiControlKind::ListView;
}

const std::vector<SDialogTemplate>& GetDialogTemplates()
{
    static const std::vector<SDialogTemplate> templates = {
        // Select Firmware: the firmware folders of a package and the header of the chosen one.
        {1047, "Select Firmware ", 257, 161, kDialogFont, kDialogPointSize,
         {
             {1, kDefaultButton, "&OK", 73, 137, 50, 14, false},
             {2, kButton, "&Cancel", 133, 137, 50, 14, false},
             {1079, kComboBox, "", 56, 26, 178, 143, false},
             {-1, kLabel, "Select one of the following Firmware", 21, 15, 144, 8, false},
             {-1, kLabel, "Firmware", 21, 28, 29, 8, false},
             {-1, kGroupBox, "", 10, 5, 237, 40, false},
             {-1, kGroupBox, "", 10, 40, 237, 90, false},
             {-1, kLabel, "Software Version", 21, 74, 54, 8, false},
             {1110, kReadOnlyEdit, "", 88, 72, 45, 12, true},
             {-1, kLabel, "Hardware Version", 21, 87, 57, 8, false},
             {1111, kReadOnlyEdit, "", 88, 85, 45, 12, true},
             {-1, kLabel, "Application Number", 21, 100, 62, 8, false},
             {1112, kReadOnlyEdit, "", 88, 98, 45, 12, true},
             {-1, kLabel, "Application Version", 21, 113, 61, 8, false},
             {1113, kReadOnlyEdit, "", 88, 111, 45, 12, true},
             {-1, kLabel, "Meaning", 21, 54, 28, 8, false},
             {1114, kReadOnlyEdit, "", 56, 52, 180, 12, true},
             {-1, kLabel, "Date", 144, 74, 16, 8, false},
             {1115, kReadOnlyEdit, "", 164, 72, 72, 12, true},
             {1116, kButton, "&ReadMe", 164, 109, 72, 14, false},
         }},
        // Firmware Download: the warning of the critical phase, the running step with the
        // percentage, the bar (0 to 1000), the method and the package's file, and the history of
        // finished steps; the texts are set when it opens.
        {1461, "Firmware Download", 266, 190, kDialogFont, kDialogPointSize,
         {
             {1466, kWarningLabel, "Warning! This is a critical procedure!", 12, 6, 240, 12, false},
             {1470, kLabel, "ProcessText", 14, 20, 216, 8, false},
             {1460, kLabel, "53%", 228, 19, 22, 8, false},
             {1467, EUiControlKind::ProgressBar, "", 12, 31, 240, 14, false},
             {-1, kLabel, "Method", 14, 51, 25, 8, false},
             {-1, kLabel, ":", 44, 51, 8, 8, false},
             {1462, kLabel, "Standard", 52, 51, 200, 8, false},
             {-1, kLabel, "File", 14, 63, 12, 8, false},
             {-1, kLabel, ":", 44, 63, 8, 8, false},
             {1469, kLabel, "", 52, 63, 200, 8, false},
             {1464, kLabel, "History", 14, 78, 24, 8, false},
             {1468, kListView, "", 12, 90, 240, 90, false},
         }},
        // Search Communication: the status line, the progress bar and seven rows of a label and a
        // value (9 dialog units apart) for the setting being tried; the value texts are
        // placeholders that the search overwrites.
        {7683, "Search Communication", 230, 130, kDialogFont, kDialogPointSize,
         {
             {1, kDefaultButton, "&Exit", 90, 108, 50, 14, false},
             {7703, kLabel, "Searching communication ...", 7, 7, 216, 8, false},
             {7704, EUiControlKind::ProgressBar, "", 7, 18, 216, 10, false},
             {7690, kLabel, "Device", 7, 36, 60, 8, false},
             {7705, kLabel, "-", 70, 36, 153, 8, false},
             {7691, kLabel, "ProtocolStack", 7, 45, 60, 8, false},
             {7707, kLabel, "-", 70, 45, 153, 8, false},
             {7692, kLabel, "Interface", 7, 54, 60, 8, false},
             {7706, kLabel, "-", 70, 54, 153, 8, false},
             {7693, kLabel, "Port", 7, 63, 60, 8, false},
             {7710, kLabel, "-", 70, 63, 153, 8, false},
             {7694, kLabel, "Baudrate", 7, 72, 60, 8, false},
             {7711, kLabel, "-", 70, 72, 153, 8, false},
             {7695, kLabel, "Timeout", 7, 81, 60, 8, false},
             {7709, kLabel, "-", 70, 81, 153, 8, false},
             {7715, kLabel, "", 7, 90, 60, 8, false},
             {7716, kLabel, "-", 70, 90, 153, 8, false},
         }},
        // Open Device: the cascading lists of device, protocol stack, interface and port, then
        // baud rate and time-out.
        {7686, "Open Device", 222, 135, kDialogFont, kDialogPointSize,
         {
             {1, kDefaultButton, "&Open", 157, 110, 50, 14, false},
             {2, kButton, "&Cancel", 86, 110, 50, 14, false},
             {-1, kLabel, "Device Name", 13, 16, 0, 0, false},
             {7681, kComboBox, "", 86, 12, 121, 130, false},
             {-1, kLabel, "Protocol Stack Name", 13, 31, 0, 0, false},
             {7682, kComboBox, "", 86, 27, 121, 130, false},
             {-1, kLabel, "Interface Name", 13, 46, 0, 0, false},
             {7683, kComboBox, "", 86, 42, 121, 130, false},
             {-1, kLabel, "Port Name", 13, 61, 0, 0, false},
             {7685, kComboBox, "", 86, 57, 121, 130, false},
             {-1, kLabel, "Baudrate", 13, 76, 0, 0, false},
             {7686, kComboBox, "", 86, 72, 121, 130, false},
             {7702, kEdit, "", 86, 87, 55, 12, true},
             {-1, kLabel, "Timeout", 13, 91, 0, 0, false},
             {-1, kLabel, "ms", 144, 91, 0, 0, false},
         }},
        // The dialogs that open a device reached through one already open: a drive or a PLC
        // with its node id behind a protocol stack, and a sub-device behind a gateway.
        {7684, "Open Drive Communication", 171, 74, kDialogFont, kDialogPointSize,
         {
             {1, kDefaultButton, "&Open", 55, 50, 50, 14, false},
             {2, kButton, "&Cancel", 110, 50, 50, 14, false},
             {-1, kLabel, "Drive Name", 13, 14, 0, 0, false},
             {7688, kComboBox, "", 70, 12, 90, 130, false},
             {-1, kLabel, "Node-ID", 13, 29, 0, 0, false},
             {7712, kComboBox, "", 70, 27, 90, 126, false},
         }},
        {7685, "Open PLC Communication", 171, 74, kDialogFont, kDialogPointSize,
         {
             {1, kDefaultButton, "&Open", 55, 50, 50, 14, false},
             {2, kButton, "&Cancel", 110, 50, 50, 14, false},
             {-1, kLabel, "PLC Name", 13, 16, 0, 0, false},
             {7687, kComboBox, "", 70, 12, 90, 130, false},
             {-1, kLabel, "Node-ID", 13, 31, 0, 0, false},
             {7712, kComboBox, "", 70, 27, 90, 126, false},
         }},
        {7695, "Open Subdevice", 182, 93, kDialogFont, kDialogPointSize,
         {
             {1, kDefaultButton, "&Open", 66, 66, 50, 14, false},
             {2, kButton, "&Cancel", 119, 66, 50, 14, false},
             {-1, kLabel, "Device Name", 13, 14, 0, 0, false},
             {7713, kComboBox, "", 86, 12, 83, 105, false},
             {-1, kLabel, "Protocol Stack Name", 13, 31, 0, 0, false},
             {7714, kComboBox, "", 86, 29, 83, 56, false},
             {-1, kLabel, "Bit Rate", 13, 48, 0, 0, false},
             {7715, kComboBox, "", 86, 46, 83, 56, false},
         }},
        // Parameter progress: the header, the job's process text with the percentage beside it,
        // the bar (0 to 1000) and Stop; caption and texts are set when it opens.
        {9220, "Parameter Export", 285, 71, kDialogFont, kDialogPointSize,
         {
             {9220, kLabel, "", 14, 12, 220, 8, false},
             {9219, kLabel, "", 14, 29, 188, 8, false},
             {9225, kLabel, "", 202, 29, 22, 8, false},
             {9227, EUiControlKind::ProgressBar, "", 12, 40, 214, 14, false},
             {9226, kButton, "Stop", 232, 40, 42, 14, false},
         }},
    };
    return templates;
}
