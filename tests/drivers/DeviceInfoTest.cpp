/*
 * Checks the records that describe CAN, serial and USB devices: how they name their class, when
 * two count as equal, what a copy takes over and how they are traced and stored. The class of a
 * record is a text chain built up by its constructors, and comparing and copying depend on it or
 * on the concrete class. CopyFrom updates a record in part, while Clone makes a full one, so the
 * tests check both sides, what changes and what stays. The registry tests write one record and
 * read it into another through a key below a temporary settings root.
 */
#include "drivers/handles/DeviceInfo.h"

#include "core/settings/DvxUserSettings.h"
#include "core/settings/TemporarySettingsRoot.h"
#include "drivers/handles/IxxatDeviceInfo.h"
#include "drivers/handles/KvaserDeviceInfo.h"
#include "drivers/handles/NiDeviceInfo.h"
#include "drivers/handles/Rs232DeviceInfo.h"
#include "drivers/handles/UsbDeviceInfo.h"
#include "drivers/handles/VectorDeviceInfo.h"
#include "drivers/usb/HidDeviceInfo.h"
#include "interface/RecordsOfClass.h"

#include <gtest/gtest.h>

namespace
{
// A USB record of a driver of its own, which sets the second key as the USB drivers' records do.
class CKeyedUsbDeviceInfo : public CUsbDeviceInfo
{
public:
    // The base constructor has already put its own name into the chain, so prepending here leaves
    // the most derived class first. The qualified call names this class's version, the one that a
    // constructor would reach in any case.
    CKeyedUsbDeviceInfo() { CKeyedUsbDeviceInfo::AddClassToTypeChain(); }
    void AddClassToTypeChain() override { PrependToTypeChain("CKeyedUsbDeviceInfo"); }
    using CUsbDeviceInfo::SetDeviceKey;
};

// A record that adds nothing to its chain.
class CBareDeviceInfo : public CDeviceInfo
{
public:
    std::unique_ptr<CDeviceInfo> Clone() const override { return std::make_unique<CBareDeviceInfo>(); }
    // Leaves the chain as the base class made it, a single dash, which is the case of a record
    // without a class name.
    void AddClassToTypeChain() override {}
};

TEST(DeviceInfo, TypeChainsNameEveryClassFromTheMostDerived)
{
    struct SCase
    {
        std::unique_ptr<CDeviceInfo> record;
        const char* chain;
    };
    SCase cases[] = {
        {std::make_unique<CNiCanDeviceInfo>(), "-CNiCanDeviceInfo-CNiDeviceInfo-"},
        {std::make_unique<CNiXnetDeviceInfo>(), "-CNiXnetDeviceInfo-CNiDeviceInfo-"},
        {std::make_unique<CVci2DeviceInfo>(), "-CVci2DeviceInfo-CIxxatDeviceInfo-"},
        {std::make_unique<CVci3DeviceInfo>(), "-CVci3DeviceInfo-CIxxatDeviceInfo-"},
        {std::make_unique<CVci4DeviceInfo>(), "-CVci4DeviceInfo-CIxxatDeviceInfo-"},
        {std::make_unique<CVectorDeviceInfo>(), "-CVectorDeviceInfo-"},
        {std::make_unique<CKvaserDeviceInfo>(), "-CKvaserDeviceInfo-"},
        {std::make_unique<CRs232DeviceInfo>(), "-CRs232DeviceInfo-"},
        {std::make_unique<CUsbDeviceInfo>(), "-CUsbDeviceInfo-"},
    };
    for (const SCase& item : cases)
    {
        EXPECT_EQ(item.record->GetTypeChain(), item.chain);
        // A clone gets the same chain from its own constructors.
        const std::unique_ptr<CDeviceInfo> clone = item.record->Clone();
        // Fails if a derived class inherits Clone from its base, because the clone would then lack
        // the first name of the chain.
        EXPECT_EQ(clone->GetTypeChain(), item.chain);
    }
}

TEST(DeviceInfo, KindTestAndClassNameWorkOnTheChain)
{
    CKeyedUsbDeviceInfo keyed;
    EXPECT_EQ(keyed.GetTypeChain(), "-CKeyedUsbDeviceInfo-CUsbDeviceInfo-");
    EXPECT_TRUE(IsKindOf(&keyed, "CKeyedUsbDeviceInfo"));
    EXPECT_TRUE(IsKindOf(&keyed, "CUsbDeviceInfo"));
    // A name must match a whole link between dashes: this text is contained in the chain but does
    // not fill a link. Case counts too, as the next line shows.
    EXPECT_FALSE(IsKindOf(&keyed, "UsbDeviceInfo"));
    EXPECT_FALSE(IsKindOf(&keyed, "cusbdeviceinfo"));
    EXPECT_FALSE(IsKindOf(nullptr, "CUsbDeviceInfo"));
    EXPECT_EQ(GetClassNameFromTypeChain(&keyed), "CKeyedUsbDeviceInfo");

    CVci3DeviceInfo vci3;
    EXPECT_TRUE(IsKindOf(&vci3, "CIxxatDeviceInfo"));
    EXPECT_FALSE(IsKindOf(&vci3, "CVci4DeviceInfo"));
    EXPECT_EQ(GetClassNameFromTypeChain(&vci3), "CVci3DeviceInfo");

    CBareDeviceInfo bare;
    EXPECT_EQ(bare.GetTypeChain(), "-");
    // A chain of one dash has no name to give, so the answer is the same empty text as for a null
    // record.
    EXPECT_EQ(GetClassNameFromTypeChain(&bare), "");
    EXPECT_EQ(GetClassNameFromTypeChain(nullptr), "");
}

TEST(DeviceInfo, ClassCheckAnswersAsTheClassNameCompares)
{
    CVci3DeviceInfo vci3;
    CNiXnetDeviceInfo xnet;
    CKeyedUsbDeviceInfo keyed;
    CBareDeviceInfo bare;
    struct SCase
    {
        const CDeviceInfo* record;
        const char* className;
    };
    // The names are one character short, one too long, a base class, or have a dash in front. The
    // empty name does match the bare and the null record, because their class name is empty as
    // well.
    const SCase cases[] = {
        {&vci3, "CVci3DeviceInfo"}, {&vci3, "CVci3DeviceInf"},   {&vci3, "CVci3DeviceInfoX"},
        {&vci3, "CIxxatDeviceInfo"}, {&vci3, ""},                {&xnet, "CNiXnetDeviceInfo"},
        {&xnet, "CNiDeviceInfo"},    {&keyed, "CKeyedUsbDeviceInfo"}, {&keyed, "-CKeyedUsbDeviceInfo"},
        {&bare, ""},                 {&bare, "-"},               {nullptr, ""},
        {nullptr, "CVci3DeviceInfo"},
    };
    for (const SCase& item : cases)
    {
        EXPECT_EQ(IsRecordOfClass(item.record, item.className),
                  GetClassNameFromTypeChain(item.record) == item.className)
            << item.className;
    }
    // The loop above just compares two functions with each other; these two lines pin down the
    // actual answers, so that both being wrong in the same way is noticed.
    EXPECT_TRUE(IsRecordOfClass(&vci3, "CVci3DeviceInfo"));
    EXPECT_FALSE(IsRecordOfClass(&vci3, "CIxxatDeviceInfo"));
}

TEST(DeviceInfo, NiRecordsAreEqualByClassAlone)
{
    CNiCanDeviceInfo first;
    first.SetInfo("NI_PCI-CAN", "PCI-CAN", "LS");
    first.AddChannelName("CAN0");
    CNiCanDeviceInfo second;
    second.SetInfo("NI_PXI-CAN", "PXI-CAN", "");
    CNiXnetDeviceInfo xnet;

    // Name, board type, transceiver and channels all differ or may differ, yet the records are
    // equal, since the class decides.
    EXPECT_TRUE(first.IsEqual(&second));
    // Succeeds because the classes match, but leaves the name and the channel list of the target
    // as they were. A caller cannot use it to refresh them.
    EXPECT_TRUE(first.CopyFrom(&second));
    EXPECT_EQ(first.GetName(), "NI_PCI-CAN");
    EXPECT_EQ(first.GetChannelNames().size(), 1u);
    // Both are NI records with the same base class, so the comparison uses the most derived class.
    EXPECT_FALSE(first.IsEqual(&xnet));
    EXPECT_FALSE(xnet.CopyFrom(&first));

    // Unlike CopyFrom, a clone carries the board type, the transceiver and the channel names.
    const auto clone = first.Clone();
    // Clone returns the base type; the cast gives null if the clone is of another class.
    const auto* copy = dynamic_cast<const CNiCanDeviceInfo*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetBoardType(), "PCI-CAN");
    EXPECT_EQ(copy->GetTransceiver(), "LS");
    EXPECT_EQ(copy->GetChannelNames(), first.GetChannelNames());
}

TEST(DeviceInfo, IxxatRecordsCompareTheirIndex)
{
    CVci2DeviceInfo board;
    board.SetBoardIndex(3);
    board.SetBoardType("USB-to-CAN");
    CVci2DeviceInfo sameIndex;
    sameIndex.SetBoardIndex(3);
    sameIndex.SetBoardType("PC-I 04");
    // Equal by board index 3 although the board types differ.
    EXPECT_TRUE(board.IsEqual(&sameIndex));
    sameIndex.SetBoardIndex(4);
    EXPECT_FALSE(board.IsEqual(&sameIndex));
    // The copy takes both the index and the type, even though the type plays no part in the
    // comparison.
    EXPECT_TRUE(board.CopyFrom(&sameIndex));
    EXPECT_EQ(board.GetBoardIndex(), 4);
    EXPECT_EQ(board.GetBoardType(), "PC-I 04");

    CVci3DeviceInfo vci3;
    vci3.SetName("IXXAT_old");
    CVci3DeviceInfo fresh;
    fresh.SetName("IXXAT_new");
    fresh.SetDeviceIndex(2);
    // Zeroed apart from two marks, at byte 0 and byte 303, so that a copy which stops early is
    // noticed.
    CVciDeviceInfo::DeviceInfoBlock block{};
    block[0] = 0xAB;
    block[303] = 0xCD;
    fresh.SetVciDeviceInfo(block);
    CVci4DeviceInfo vci4;
    vci4.SetDeviceIndex(2);

    // The device index still differs here; after the copy it is 2 in both.
    EXPECT_FALSE(vci3.IsEqual(&fresh));
    ASSERT_TRUE(vci3.CopyFrom(&fresh));
    EXPECT_TRUE(vci3.IsEqual(&fresh));
    EXPECT_EQ(vci3.GetVciDeviceInfo(), block);
    // The name is not copied, and the records were equal just above with different names, so the
    // name is not compared either.
    EXPECT_EQ(vci3.GetName(), "IXXAT_old");
    // The index is 2 in both, so it is the class that makes them unequal and refuses the copy.
    EXPECT_FALSE(vci3.IsEqual(&vci4));
    EXPECT_FALSE(vci3.CopyFrom(&vci4));
    EXPECT_FALSE(vci3.CopyFrom(&board));
    EXPECT_FALSE(vci4.IsEqual(nullptr));

    const auto clone = fresh.Clone();
    const auto* copy = dynamic_cast<const CVci3DeviceInfo*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "IXXAT_new");
    EXPECT_EQ(copy->GetDeviceIndex(), 2);
    EXPECT_EQ(copy->GetVciDeviceInfo(), block);
}

TEST(DeviceInfo, PortNamesCarryTheNumberWhenThereIsOne)
{
    CVci4DeviceInfo ixxat;
    ixxat.SetName("IXXAT_USB-to-CAN");
    EXPECT_EQ(ixxat.GetPortName(), "IXXAT_USB-to-CAN");
    ixxat.SetNumber(2);
    EXPECT_EQ(ixxat.GetPortName(), "IXXAT_USB-to-CAN 2");

    CNiXnetDeviceInfo ni;
    ni.SetInfo("NI_USB-8502", "", "");
    // Zero is a number like others and appears in the port name, so it cannot serve as the mark
    // for a record without one.
    ni.SetNumber(0);
    EXPECT_EQ(ni.GetPortName(), "NI_USB-8502 0");

    CKvaserDeviceInfo kvaser;
    kvaser.SetName("Kvaser_Leaf");
    EXPECT_EQ(kvaser.GetPortName(), "Kvaser_Leaf");
    kvaser.SetNumber(1);
    EXPECT_EQ(kvaser.GetPortName(), "Kvaser_Leaf 1");

    CVectorDeviceInfo vector;
    vector.SetName("Vector_VN1630 Channel 1");
    vector.SetNumber(5);
    // A Vector record keeps its plain name although the number 5 is set.
    EXPECT_EQ(vector.GetPortName(), "Vector_VN1630 Channel 1");
}

TEST(DeviceInfo, UsbRecordsMatchByChainOrKey)
{
    CKeyedUsbDeviceInfo first;
    CKeyedUsbDeviceInfo second;
    // Two records without port chain match in mode 0, which is why callers use mode 1 then.
    EXPECT_TRUE(first.Matches(second, 0));
    first.SetDeviceKey("Ftd2xx-LocId-33");
    second.SetDeviceKey("Ftd2xx-LocId-34");
    // The keys differ now, and modes 1 and 2 both refuse; mode 2 accepts once the keys are the
    // same.
    EXPECT_FALSE(first.Matches(second, 1));
    EXPECT_FALSE(first.Matches(second, 2));
    second.SetDeviceKey("Ftd2xx-LocId-33");
    EXPECT_TRUE(first.Matches(second, 2));
    // Gives the first record a port chain while the second has none. Mode 0 compares the chains
    // and fails, whereas mode 1 still matches by the key, which Init has left in place.
    first.Init("1-3-2", "/dev/hidraw0", 0x0403, 0x6001, "A1B2C3");
    EXPECT_FALSE(first.Matches(second, 0));
    EXPECT_TRUE(first.Matches(second, 1));
    // A mode other than 0, 1 and 2 matches nothing here, even with equal keys.
    EXPECT_FALSE(first.Matches(second, 3));
}

TEST(DeviceInfo, UsbRecordTextsAndUpdates)
{
    CUsbDeviceInfo record;
    record.Init("1-3", "/dev/hidraw2", 0x0403, 0xA8B0, "FT12");
    record.SetPortName("USB2");
    // The value is held as -1 but traced as 1, since the text shows just whether it is zero.
    record.SetPluggedIn(-1);
    record.SetOpenedByProcess(4312);
    record.SetOpenedByInstance(7);
    record.SetOpenedBy("host");
    CStdStr text = "untouched";
    // An unknown mode fails and leaves the caller's text alone. Mode 0 gives the identity, and
    // mode 1 adds the plugged-in and open state.
    EXPECT_FALSE(record.GetTraceText(text, 2));
    EXPECT_EQ(text, "untouched");
    ASSERT_TRUE(record.GetTraceText(text, 0));
    EXPECT_EQ(text, "USB2 PortChain *1-3* SerNb FT12; ");
    ASSERT_TRUE(record.GetTraceText(text, 1));
    EXPECT_EQ(text, "USB2 PortChain *1-3* SerNb FT12 PluggedIn 1 OpenedByProcess 4312 OpenedByInstance 7 OpenedBy host; ");
    EXPECT_EQ(record.GetVendorIdText(), "0x0403");
    EXPECT_EQ(record.GetProductIdText(), "0xA8B0");

    CUsbDeviceInfo empty;
    // An empty serial number does not replace a known one, but the call still succeeds; it fails
    // for a record of another class, as with the serial port below.
    EXPECT_TRUE(record.UpdateSerialNumber(&empty));
    EXPECT_EQ(record.GetSerialNumber(), "FT12");
    CRs232DeviceInfo serial("COM1");
    EXPECT_FALSE(record.UpdateSerialNumber(&serial));
    EXPECT_FALSE(record.CopyFrom(&serial));

    // CopyFrom takes the identity but neither the port name nor the open state.
    ASSERT_TRUE(empty.CopyFrom(&record));
    EXPECT_EQ(empty.GetPortChain(), "1-3");
    EXPECT_EQ(empty.GetProductId(), 0xA8B0);
    EXPECT_EQ(empty.GetPortName(), "");
    EXPECT_EQ(empty.GetOpenedByProcess(), 0);
    // Port name and open state have copy calls of their own, so a caller that wants a complete
    // record needs these two after CopyFrom.
    ASSERT_TRUE(empty.CopyPortName(&record));
    ASSERT_TRUE(empty.CopyOpenState(&record));
    EXPECT_EQ(empty.GetPortName(), "USB2");
    EXPECT_EQ(empty.GetOpenedBy(), "host");
    EXPECT_EQ(empty.GetPluggedIn(), -1);
    EXPECT_FALSE(empty.CopyPortName(nullptr));
    EXPECT_FALSE(empty.CopyOpenState(nullptr));
}

// The records of devices known by their path (HID and CDC) trace the path instead of the serial
// number, and their plugged-in state as 0 or 1 whatever value the cache held.
TEST(DeviceInfo, PathRecordsTraceTheirPathAndPluggedInAsZeroOrOne)
{
    struct SCase
    {
        int32_t pluggedIn;
        int traced;
    };
    const SCase cases[] = {{0, 0}, {1, 1}, {-1, 1}, {5, 1}};
    CHidDeviceInfo hid;
    CCdcDeviceInfo cdc;
    // The casts give both list entries the same pointer type, which the list needs for its element
    // type to be deduced.
    for (CUsbPathDeviceInfo* record :
         {static_cast<CUsbPathDeviceInfo*>(&hid), static_cast<CUsbPathDeviceInfo*>(&cdc)})
    {
        record->Init("1-2", "/dev/hidraw3", 0x1234, 0x7E01, "SN");
        record->SetPortName("USB1");
        record->SetOpenedByProcess(99);
        record->SetOpenedByInstance(2);
        record->SetOpenedBy("host");
        CStdStr text;
        ASSERT_TRUE(record->GetTraceText(text, 0));
        EXPECT_EQ(text, "USB1 PortChain *1-2* DevicePath /dev/hidraw3; ");
        EXPECT_FALSE(record->GetTraceText(text, 2));
        for (const SCase& plugged : cases)
        {
            record->SetPluggedIn(plugged.pluggedIn);
            // The text is reused from pass to pass, so the exact comparison also shows that
            // GetTraceText replaces it and does not append.
            ASSERT_TRUE(record->GetTraceText(text, 1));
            EXPECT_EQ(text, CStdStr().Format("USB1 PortChain *1-2* DevicePath /dev/hidraw3 PluggedIn %i "
                                             "OpenedByProcess 99 OpenedByInstance 2 OpenedBy host; ",
                                             plugged.traced))
                << plugged.pluggedIn;
        }
    }
}

class UsbDeviceInfoRegistry : public ::testing::Test
{
protected:
    // Declared before the key, so that the temporary root is in place when the key opens and is
    // removed after the key is closed.
    CTemporarySettingsRoot m_root;
    CDvxUserSettings m_key{"Software\\Zelto\\Test\\UsbDeviceInfoHandling\\3 CUsbDeviceInfo", true};
};

TEST_F(UsbDeviceInfoRegistry, RecordReadsBackAllButTheSecondKey)
{
    CKeyedUsbDeviceInfo written;
    written.Init("2-1-4", "/dev/bus/usb/002/007", 0x0403, 0x6001, "A1B2C3");
    written.SetDeviceKey("Ftd2xx-LocId-33");
    written.SetPortName("USB3");
    written.SetPluggedIn(1);
    written.SetOpenedByProcess(1234);
    // A negative number has to survive the way through the registry with its sign.
    written.SetOpenedByInstance(-5);
    written.SetOpenedBy("libTarvex64.so");
    ASSERT_TRUE(m_key.IsOpen());
    ASSERT_TRUE(written.WriteToRegistry(&m_key));
    // The ids are stored as hexadecimal text with a 0x prefix, the form that the reader expects.
    EXPECT_EQ(m_key.ReadString("VendorId"), "0x0403");

    CKeyedUsbDeviceInfo read;
    // Set before reading, so that the check at the end shows the key is neither loaded nor cleared
    // by ReadFromRegistry.
    read.SetDeviceKey("kept");
    ASSERT_TRUE(read.ReadFromRegistry(&m_key));
    EXPECT_EQ(read.GetPortChain(), "2-1-4");
    EXPECT_EQ(read.GetDevicePath(), "/dev/bus/usb/002/007");
    EXPECT_EQ(read.GetVendorId(), 0x0403);
    EXPECT_EQ(read.GetProductId(), 0x6001);
    EXPECT_EQ(read.GetSerialNumber(), "A1B2C3");
    EXPECT_EQ(read.GetPortName(), "USB3");
    EXPECT_EQ(read.GetPluggedIn(), 1);
    EXPECT_EQ(read.GetOpenedByProcess(), 1234);
    EXPECT_EQ(read.GetOpenedByInstance(), -5);
    EXPECT_EQ(read.GetOpenedBy(), "libTarvex64.so");
    EXPECT_EQ(read.GetDeviceKey(), "kept");

    EXPECT_FALSE(written.WriteToRegistry(nullptr));
    EXPECT_FALSE(read.ReadFromRegistry(nullptr));
}

TEST_F(UsbDeviceInfoRegistry, MissingAndMalformedValuesReadAsDefaults)
{
    ASSERT_TRUE(m_key.WriteString("ProductId", "0403"));
    ASSERT_TRUE(m_key.WriteString("SerialNumber", "S1"));
    CUsbDeviceInfo read;
    // Filled with other values first, so that the defaults below must come from the reading and
    // not from a new record.
    read.Init("1-1", "path", 1, 2, "old");
    ASSERT_TRUE(read.ReadFromRegistry(&m_key));
    // Without its prefix the text loses its first two digits.
    EXPECT_EQ(read.GetProductId(), 3);
    // A missing id reads as 0 and a missing text as empty, but the plugged-in and process values
    // read as -1.
    EXPECT_EQ(read.GetVendorId(), 0);
    EXPECT_EQ(read.GetPortChain(), "");
    EXPECT_EQ(read.GetSerialNumber(), "S1");
    EXPECT_EQ(read.GetPluggedIn(), -1);
    EXPECT_EQ(read.GetOpenedByProcess(), -1);
    CStdStr text;
    ASSERT_TRUE(read.GetTraceText(text, 1));
    // The missing plugged-in value, read as -1, is traced as 1, so a record without it shows as
    // plugged in.
    EXPECT_NE(text.find("PluggedIn 1 "), std::string::npos);
}
}
