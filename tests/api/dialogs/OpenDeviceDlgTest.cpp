// The open-device dialog's view-model on selection lists of its own: the cascading lists with
// their placeholders, the baud rates and the time-out, what a selection resets, and the time-out
// text taken on Open.
#include "api/OpenDeviceDlg.h"

#include "tests/api/dialogs/DialogTestHost.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

namespace
{
using Names = std::vector<CStdStr>;

// One combination of names with its default settings and the rates it offers. An empty name means
// that the level has none.
struct SEntry
{
    const char* device;
    const char* stack;
    const char* interfaceName;
    const char* port;
    uint32_t defaultBaudrate;
    uint32_t defaultTimeout;
    std::vector<uint32_t> baudrates;
};

// Makes one CDeviceSettings for each entry, in the given order and without merging equal names, so
// sorting and dropping duplicates is left to the dialog under test.
std::vector<CDeviceSettings> Selection(const std::vector<SEntry>& entries)
{
    std::vector<CDeviceSettings> selection;
    for (const SEntry& entry : entries)
    {
        CDeviceSettings settings;
        settings.SetNames("DRIVE 3", entry.device, entry.stack, entry.interfaceName, entry.port);
        // The default is kept apart from the offered rates, so a case can give a default that is
        // not offered, such as 20000 beside 1000000, 500000 and 125000.
        settings.GetDefaultSettings() = CProtocolStackSettings(entry.defaultBaudrate, entry.defaultTimeout);
        for (uint32_t rate : entry.baudrates)
        {
            // Offered rates carry a time-out of 0, so an expected 500 or 200 can only come from
            // the entry's default settings.
            settings.AddBaudrate(CProtocolStackSettings(rate, 0));
        }
        selection.push_back(settings);
    }
    return selection;
}

// Four CAN ports on two interfaces (two of them named alike) and a serial device.
const std::vector<SEntry> kTwoInterfaces = {
    {"PRAX2", "CANopen", "IXXAT", "CAN0", 1000000, 500, {1000000, 500000, 250000}},
    {"PRAX2", "CANopen", "IXXAT", "CAN1", 1000000, 500, {1000000, 500000}},
    {"PRAX2", "CANopen", "Kvaser", "CAN1", 500000, 200, {1000000, 500000, 125000}},
    {"PRAX2", "CANopen", "Kvaser", "CAN7", 250000, 100, {250000}},
    {"KORA4", "ZELTO SERIAL V2", "RS232", "/dev/pts/3", 115200, 500, {9600, 57600, 115200}},
};

// Each test gets a fresh dialog and settings root. m_root is declared before m_dialog, so it
// exists before the dialog is built and outlives it.
class OpenDeviceDlgTest : public ::testing::Test
{
protected:
    // Initialises a dialog on the entries with the starting values.
    COpenDeviceDlg& Open(const std::vector<SEntry>& entries, uint64_t timeout = 0, uint64_t baudrate = 0,
                         const char* device = "", const char* port = "")
    {
        // SetSelection takes the baud rate before the time-out, the reverse of this helper's
        // parameters. The empty strings are the starting stack and interface, which the tests
        // leave open.
        m_dialog.SetSelection(Selection(entries), {"DRIVE 3"}, device, "", "", port, baudrate, timeout);
        m_dialog.OnInitDialog();
        return m_dialog;
    }

    CStdStr Selected(int id) const { return SelectedTextOf(m_dialog, id); }
    Names Items(int id) const { return ControlOf(m_dialog, id).items; }
    CStdStr Chosen(EDeviceLevel level) const { return m_dialog.GetChosenName(level); }
    CStdStr TimeoutText() const { return ControlOf(m_dialog, COpenDeviceDlg::kTimeoutEdit).text; }

    CTemporarySettingsRoot m_root;
    COpenDeviceDlg m_dialog;
};

TEST_F(OpenDeviceDlgTest, TheTemplateIsTheOpenDeviceDialog)
{
    EXPECT_EQ(m_dialog.GetTemplateId(), 7686);
    EXPECT_EQ(m_dialog.GetTemplate().caption, std::string("Open Device"));
    EXPECT_EQ(m_dialog.GetHeadlessAnswer(), CDialogViewModel::kResultCancel);
}

TEST_F(OpenDeviceDlgTest, OneDeviceStackAndInterfaceWithTwoPorts)
{
    // The entries differ only in their port, so the three upper lists must merge them into one
    // item each while the port list keeps both.
    Open({{"PRAX2", "CANopen", "IXXAT", "port A", 1000000, 500, {1000000}},
          {"PRAX2", "CANopen", "IXXAT", "port B", 1000000, 500, {1000000}}});
    EXPECT_EQ(Items(COpenDeviceDlg::kDeviceList), Names{"PRAX2"});
    EXPECT_EQ(Items(COpenDeviceDlg::kProtocolStackList), Names{"CANopen"});
    EXPECT_EQ(Items(COpenDeviceDlg::kInterfaceList), Names{"IXXAT"});
    EXPECT_EQ(Items(COpenDeviceDlg::kPortList), (Names{"port A", "port B"}));
    EXPECT_EQ(Selected(COpenDeviceDlg::kPortList), "port A");
    EXPECT_EQ(Chosen(EDeviceLevel::VirtualDevice), "DRIVE 3");
    EXPECT_EQ(Chosen(EDeviceLevel::Port), "port A");
}

TEST_F(OpenDeviceDlgTest, LevelsWithoutNamesShowTheirPlaceholderAndYieldEmptyNames)
{
    struct SCase
    {
        SEntry entry;
        Names devices, stacks, interfaces, ports;
    };
    // Each row removes one more name, from the port upwards. A missing name also leaves the levels
    // below it without names, so the placeholders spread from the bottom list to the top one.
    const SCase cases[] = {
        {{"PRAX2", "CANopen", "IXXAT", "", 0, 0, {}}, {"PRAX2"}, {"CANopen"}, {"IXXAT"}, {"No Ports"}},
        {{"PRAX2", "CANopen", "", "", 0, 0, {}}, {"PRAX2"}, {"CANopen"}, {"No Interfaces"}, {"No Ports"}},
        {{"PRAX2", "", "", "", 0, 0, {}}, {"PRAX2"}, {"No Protocol Stacks"}, {"No Interfaces"}, {"No Ports"}},
        {{"", "", "", "", 0, 0, {}}, {"No Devices"}, {"No Protocol Stacks"}, {"No Interfaces"}, {"No Ports"}},
    };
    for (const SCase& c : cases)
    {
        COpenDeviceDlg dialog;
        // The starting time-out of 250 is given on purpose: with no rates to choose from it must
        // give way to the 0 expected below.
        dialog.SetSelection(Selection({c.entry}), {"DRIVE 3"}, "", "", "", "", 0, 250);
        dialog.OnInitDialog();
        SCOPED_TRACE(c.entry.device + std::string("/") + c.entry.stack + "/" + c.entry.interfaceName);
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kDeviceList).items, c.devices);
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kProtocolStackList).items, c.stacks);
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kInterfaceList).items, c.interfaces);
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kPortList).items, c.ports);
        // The placeholder is only shown. The chosen name stays empty, so a caller can't mistake a
        // text such as "No Ports" for a real port.
        EXPECT_EQ(dialog.GetChosenName(EDeviceLevel::Device), c.entry.device);
        EXPECT_EQ(dialog.GetChosenName(EDeviceLevel::ProtocolStack), c.entry.stack);
        EXPECT_EQ(dialog.GetChosenName(EDeviceLevel::Interface), c.entry.interfaceName);
        EXPECT_EQ(dialog.GetChosenName(EDeviceLevel::Port), "");
        // Without baud-rate choices: the single rate "0" and a time-out of 0.
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kBaudrateList).items, Names{"0"});
        EXPECT_EQ(dialog.GetBaudrate(), 0u);
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kTimeoutEdit).text, "0");
    }
}

TEST_F(OpenDeviceDlgTest, BaudRatesAreListedOnceAndTheChosenOrDefaultOrLastIsSelected)
{
    struct SCase
    {
        uint64_t startBaudrate;
        uint32_t defaultBaudrate;
        std::vector<uint32_t> rates;
        Names items;
        uint64_t chosen;
    };
    // The starting rate wins if it is offered, then the default, then the last listed rate. In the
    // third row 800000 is not offered but the default 1000000 is. In the last row neither 0 is
    // offered and the second 115200 is dropped, so the list ends with 9600 and that is chosen,
    // although the last rate given was 115200.
    const SCase cases[] = {
        {500000, 1000000, {1000000, 500000, 250000}, {"1000000", "500000", "250000"}, 500000},
        {0, 250000, {1000000, 500000, 250000}, {"1000000", "500000", "250000"}, 250000},
        {800000, 1000000, {1000000, 500000}, {"1000000", "500000"}, 1000000},
        // Neither the chosen rate nor the default is offered: the last rate.
        {800000, 20000, {1000000, 500000, 125000}, {"1000000", "500000", "125000"}, 125000},
        {0, 0, {115200, 9600, 115200}, {"115200", "9600"}, 9600},
    };
    for (const SCase& c : cases)
    {
        COpenDeviceDlg dialog;
        dialog.SetSelection(Selection({{"PRAX2", "CANopen", "IXXAT", "CAN0", c.defaultBaudrate, 500, c.rates}}),
                            {"DRIVE 3"}, "", "", "", "", c.startBaudrate, 0);
        dialog.OnInitDialog();
        EXPECT_EQ(ControlOf(dialog, COpenDeviceDlg::kBaudrateList).items, c.items) << c.startBaudrate;
        EXPECT_EQ(dialog.GetBaudrate(), c.chosen) << c.startBaudrate;
    }
}

TEST_F(OpenDeviceDlgTest, AStartingTimeOutSurvivesTheFillingAndZeroShowsTheDefault)
{
    // Filling the lists selects a combination whose default time-out is 500. The starting 250 must
    // still be there afterwards, both as text and as value.
    Open(kTwoInterfaces, 250);
    EXPECT_EQ(TimeoutText(), "250");
    EXPECT_EQ(m_dialog.GetTimeout(), 250u);

    COpenDeviceDlg second;
    second.SetSelection(Selection(kTwoInterfaces), {"DRIVE 3"}, "", "", "", "", 0, 0);
    second.OnInitDialog();
    // 500 is the default of KORA4 as well as of PRAX2 on both IXXAT ports, so the expected value
    // is the same whichever of these devices is selected first.
    EXPECT_EQ(ControlOf(second, COpenDeviceDlg::kTimeoutEdit).text, "500");
    EXPECT_EQ(second.GetTimeout(), 500u);
}

TEST_F(OpenDeviceDlgTest, StartingNamesChooseTheirItems)
{
    // KORA4 has a single stack and interface, so the empty starting names for those levels still
    // lead to the list that holds the starting port. No starting rate is given, so the default
    // 115200 is selected.
    Open(kTwoInterfaces, 0, 0, "KORA4", "/dev/pts/3");
    EXPECT_EQ(Selected(COpenDeviceDlg::kDeviceList), "KORA4");
    EXPECT_EQ(Items(COpenDeviceDlg::kProtocolStackList), Names{"ZELTO SERIAL V2"});
    EXPECT_EQ(Selected(COpenDeviceDlg::kPortList), "/dev/pts/3");
    EXPECT_EQ(m_dialog.GetBaudrate(), 115200u);
}

TEST_F(OpenDeviceDlgTest, TheDevicesAreSortedAndOpenWaitsForAChoiceThatCanBeOpened)
{
    // The entries are out of order on purpose, and "KORA" is a prefix of "KORA4", so the shorter
    // name must sort first.
    Open({{"PRAX2", "CANopen", "IXXAT", "", 0, 0, {}},
          {"KORA4", "ZELTO SERIAL V2", "RS232", "/dev/pts/3", 115200, 500, {115200}},
          {"BREL", "", "", "", 0, 0, {}},
          {"KORA", "ZELTO SERIAL V2", "RS232", "/dev/pts/3", 115200, 500, {115200}}});
    EXPECT_EQ(Items(COpenDeviceDlg::kDeviceList), (Names{"BREL", "KORA", "KORA4", "PRAX2"}));
    struct SStep
    {
        const char* device;
        bool openable;
    };
    // Choices that can and cannot be opened alternate, so the button has to change in both
    // directions. BREL lacks everything below the device, while PRAX2 has a stack and an interface
    // but no port, which is enough to keep Open disabled.
    for (const SStep& step : {SStep{"BREL", false}, SStep{"KORA4", true}, SStep{"PRAX2", false}, SStep{"KORA", true}})
    {
        SelectText(m_dialog, COpenDeviceDlg::kDeviceList, step.device);
        EXPECT_EQ(ControlOf(m_dialog, COpenDeviceDlg::kOpenButton).enabled, step.openable) << step.device;
    }
    // The first device has no protocol stack: Open is disabled from the start, and Enter does nothing.
    COpenDeviceDlg first;
    first.SetSelection(Selection({{"PRAX2", "CANopen", "IXXAT", "", 0, 0, {}}}), {"DRIVE 3"}, "", "", "", "", 0, 0);
    first.OnInitDialog();
    EXPECT_FALSE(ControlOf(first, COpenDeviceDlg::kOpenButton).enabled);
    // The handler is called directly, past the disabled button, so the dialog itself has to refuse
    // to end.
    first.OnButton(CDialogViewModel::kResultOk);
    EXPECT_FALSE(first.HasEnded());
}

TEST_F(OpenDeviceDlgTest, AnInterfaceChangeResetsTheLowerLevels)
{
    // The start is PRAX2 on IXXAT with CAN0, the first port, whose list holds the starting rate
    // 250000. CAN1, selected next, doesn't offer that rate.
    Open(kTwoInterfaces, 250, 250000, "PRAX2");
    EXPECT_EQ(Items(COpenDeviceDlg::kInterfaceList), (Names{"IXXAT", "Kvaser"}));
    SelectText(m_dialog, COpenDeviceDlg::kPortList, "CAN1");
    SelectText(m_dialog, COpenDeviceDlg::kBaudrateList, "500000");
    EXPECT_EQ(m_dialog.GetBaudrate(), 500000u);

    // The port of the same name is chosen again, and the baud rate and time-out become that
    // combination's defaults.
    SelectText(m_dialog, COpenDeviceDlg::kInterfaceList, "Kvaser");
    EXPECT_EQ(Items(COpenDeviceDlg::kPortList), (Names{"CAN1", "CAN7"}));
    EXPECT_EQ(Chosen(EDeviceLevel::Port), "CAN1");
    EXPECT_EQ(Items(COpenDeviceDlg::kBaudrateList), (Names{"1000000", "500000", "125000"}));
    // 500000 is both the rate picked before and the default for CAN1 on Kvaser. The time-out going
    // from the starting 250 to 200 is what shows that the defaults were loaded.
    EXPECT_EQ(m_dialog.GetBaudrate(), 500000u);
    EXPECT_EQ(TimeoutText(), "200");
    EXPECT_EQ(m_dialog.GetTimeout(), 200u);

    // A port of that name is not in the new list: the first port.
    SelectText(m_dialog, COpenDeviceDlg::kPortList, "CAN7");
    // CAN7 offers 250000 alone, with a default time-out of 100, so a port change by itself also
    // reloads rate and time-out.
    EXPECT_EQ(m_dialog.GetBaudrate(), 250000u);
    EXPECT_EQ(TimeoutText(), "100");
    SelectText(m_dialog, COpenDeviceDlg::kInterfaceList, "IXXAT");
    // IXXAT has CAN0 and CAN1 but no CAN7, so the selection falls back to CAN0 and its defaults of
    // 1000000 and 500.
    EXPECT_EQ(Chosen(EDeviceLevel::Port), "CAN0");
    EXPECT_EQ(m_dialog.GetBaudrate(), 1000000u);
    EXPECT_EQ(TimeoutText(), "500");

    // A device change refills every level below it.
    SelectText(m_dialog, COpenDeviceDlg::kDeviceList, "KORA4");
    EXPECT_EQ(Items(COpenDeviceDlg::kInterfaceList), Names{"RS232"});
    EXPECT_EQ(Chosen(EDeviceLevel::Port), "/dev/pts/3");
    EXPECT_EQ(Chosen(EDeviceLevel::VirtualDevice), "DRIVE 3");
    EXPECT_EQ(m_dialog.GetBaudrate(), 115200u);
}

TEST_F(OpenDeviceDlgTest, TheTypedTimeOutIsTakenOnOpenAndABadOneKeepsTheDialogOpen)
{
    // The dialogs are driven directly and not through RunModal. The host is here to collect the
    // message boxes they raise, and must be in place before the first bad text is entered.
    CDialogTestHost host;
    Open(kTwoInterfaces);
    m_dialog.OnEditText(COpenDeviceDlg::kTimeoutEdit, "750");
    // The edit has not lost the focus, so Open has to read the typed text itself.
    m_dialog.OnButton(CDialogViewModel::kResultOk);
    EXPECT_TRUE(m_dialog.HasEnded());
    EXPECT_EQ(m_dialog.GetResult(), CDialogViewModel::kResultOk);
    EXPECT_EQ(m_dialog.GetTimeout(), 750u);
    EXPECT_TRUE(host.GetMessages().empty());

    // One text is not a number, one is negative, and 4294967296 is 2 to the power of 32, one more
    // than an unsigned 32-bit value can hold.
    for (const char* bad : {"abc", "-5", "4294967296"})
    {
        COpenDeviceDlg dialog;
        dialog.SetSelection(Selection(kTwoInterfaces), {"DRIVE 3"}, "", "", "", "", 0, 0);
        dialog.OnInitDialog();
        // Leaving the edit with a bad text keeps the time-out it had.
        dialog.OnEditText(COpenDeviceDlg::kTimeoutEdit, bad);
        dialog.OnFocusLost(COpenDeviceDlg::kTimeoutEdit);
        EXPECT_EQ(dialog.GetTimeout(), 500u) << bad;
        // The bad text is still in the edit after the focus loss, so Open checks it again and
        // refuses a second time, though the stored time-out is a valid 500.
        dialog.OnButton(CDialogViewModel::kResultOk);
        EXPECT_FALSE(dialog.HasEnded()) << bad;
        // A corrected text is accepted in the same dialog, so a refusal leaves nothing behind that
        // blocks a later Open.
        dialog.OnEditText(COpenDeviceDlg::kTimeoutEdit, "40");
        dialog.OnFocusLost(COpenDeviceDlg::kTimeoutEdit);
        EXPECT_EQ(dialog.GetTimeout(), 40u);
        dialog.OnButton(CDialogViewModel::kResultOk);
        EXPECT_TRUE(dialog.HasEnded()) << bad;
    }
    // Each refusal told the user why, on the edit's focus loss and on Open.
    EXPECT_EQ(host.GetMessages().size(), 6u);
}
}
