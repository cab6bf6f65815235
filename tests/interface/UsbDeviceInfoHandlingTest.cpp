/*
 * Tests the cache that gives USB devices lasting port names and shares its records with other
 * processes through the settings store. A test hands a list of found devices to InitDeviceInfos or
 * UpdateDeviceInfos, which merges it with the stored records of that driver class, and then looks
 * at the result in memory, in the store or through a second cache object. Open states go the same
 * way, each with the process and instance that holds the device. The store outlives a cache
 * object, so the tests delete its cache key at both ends, and some fork real processes to act as
 * holders.
 */
#include "core/platform/DvxCurrentIds.h"
#include "core/platform/DvxScanScope.h"
#include "core/settings/DvxUserSettings.h"
#include "drivers/usb/Ftd2xxDeviceInfo.h"
#include "drivers/usb/HidDeviceInfo.h"
#include "interface/PortBase.h"
#include "interface/UsbDeviceInfoHandling.h"
#include "core/log/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using RecordList = CUsbDeviceInfoHandling::RecordList;

constexpr int32_t kKey = 0x5150;

// With an empty chain the record is told apart by its location id instead, so a test that passes
// no chain must give one.
std::unique_ptr<CUsbDeviceInfo> Ftdi(const CStdStr& chain, const CStdStr& serialNumber, uint32_t locationId = 0,
                                     uint16_t productId = 0x6001)
{
    auto record = std::make_unique<CFtd2xxDeviceInfo>();
    record->Init(chain, "", 0x0403, productId, serialNumber);
    record->SetLocationId(locationId);
    return record;
}

// Path, ids and serial number are the same for each HID record; only the chain tells two of them
// apart.
std::unique_ptr<CUsbDeviceInfo> Hid(const CStdStr& chain)
{
    auto record = std::make_unique<CHidDeviceInfo>();
    record->Init(chain, "/dev/hidraw0", 0x046D, 0xC077, "");
    return record;
}

// The records are taken by value and moved into the list in argument order. A braced list would
// not do, because its elements are copied and a unique_ptr cannot be.
template <class... TRecords>
RecordList Scan(TRecords... records)
{
    RecordList scan;
    (scan.push_back(std::move(records)), ...);
    return scan;
}

// A record as another process (or another library instance) left it in the shared cache.
void Store(const CStdStr& subKeyName, const CUsbDeviceInfo& record)
{
    CDvxUserSettings key(CUsbDeviceInfoHandling::GetKeyPath() + "\\" + subKeyName, true);
    ASSERT_TRUE(record.WriteToRegistry(&key));
}

// Sets only the name inside the record. The subkey is chosen separately in Store, so a test can
// make the two disagree. The record has no holder unless the test sets one.
std::unique_ptr<CUsbDeviceInfo> Named(std::unique_ptr<CUsbDeviceInfo> record, const CStdStr& portName,
                                      int32_t pluggedIn = 1)
{
    record->SetPortName(portName);
    record->SetPluggedIn(pluggedIn);
    return record;
}

// The tests compare this list in byte order, where "10 Ftd2xxDeviceInfo" stands before "2
// HidDeviceInfo". A cache key that does not exist gives an empty list.
std::vector<CStdStr> StoredSubKeys()
{
    std::vector<CStdStr> names;
    CDvxUserSettings(CUsbDeviceInfoHandling::GetKeyPath(), false).EnumerateSubKeys(names);
    return names;
}

// The shared cache starts empty (the program's settings store is a temporary one).
void DeleteStoredCache()
{
    CDvxUserSettings(GetApplicationKeyText(), false).DeleteSubKey(CUsbDeviceInfoHandling::kKeyName, true);
}

// A port of this process whose reopen flag the cache may set.
class CNamedPort : public CPortBase
{
public:
    explicit CNamedPort(const CStdStr& name) { SetPortName(name); }
};

// Each test gets its own cache object on an emptied store. kKey is the instance key under which
// this object records the devices it opens; other holders in the tests use kKey + 1 or 7.
class UsbDeviceInfoHandling : public testing::Test
{
protected:
    UsbDeviceInfoHandling()
    {
        DeleteStoredCache();
        m_cache.SetInstanceKey(kKey);
    }
    ~UsbDeviceInfoHandling() override { DeleteStoredCache(); }

    // The default-made record serves only to choose the driver class; HID names are not in the
    // result.
    std::vector<CStdStr> FtdiNames()
    {
        std::vector<CStdStr> names;
        m_cache.GetPortNames(CFtd2xxDeviceInfo(), names);
        return names;
    }

    // Gives "none" for an unknown name, so a missing record shows up as a failed comparison and
    // not as a null pointer.
    CStdStr ChainOf(const CStdStr& portName)
    {
        const auto record = m_cache.FindDeviceInfo(portName);
        return record ? record->GetPortChain() : CStdStr("none");
    }

    CUsbDeviceInfoHandling m_cache;
};
}

TEST_F(UsbDeviceInfoHandling, NamesFollowThePortChainAcrossUnplugAndReplug)
{
    RecordList first = Scan(Ftdi("1-3", "A"), Ftdi("1-4", "B"));
    ASSERT_TRUE(m_cache.InitDeviceInfos(first, "CFtd2xxDeviceInfo"));
    // The merge takes each record it could place out of the list. What is left afterwards are
    // devices that got no name.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(ChainOf("USB0"), "1-3");
    EXPECT_EQ(ChainOf("USB1"), "1-4");

    // A is pulled out: it keeps its name, unplugged.
    CNamedPort port0("USB0");
    // A list stands for all devices of the class that are present, so a stored device missing from
    // it counts as unplugged.
    RecordList without = Scan(Ftdi("1-4", "B"));
    ASSERT_TRUE(m_cache.UpdateDeviceInfos(without, "CFtd2xxDeviceInfo", {&port0}));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetPluggedIn(), 0);
    // Another device in the same socket is the same port: it gets USB0 back, plugged in; the
    // port was free, so nothing of this process is reopened.
    RecordList back = Scan(Ftdi("1-3", "A2"), Ftdi("1-4", "B"));
    ASSERT_TRUE(m_cache.UpdateDeviceInfos(back, "CFtd2xxDeviceInfo", {&port0}));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetSerialNumber(), "A2");
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetPluggedIn(), 1);
    EXPECT_EQ(port0.GetReopenFlag(), 0);
    EXPECT_EQ(FtdiNames(), (std::vector<CStdStr>{"USB0", "USB1"}));

    // A second cache object (another process, or the next run) reads the same names.
    CUsbDeviceInfoHandling next;
    next.SetInstanceKey(kKey);
    // The order is turned round on purpose. Named afresh, 1-4 would come first and be USB0; that
    // it is still USB1 shows that the name came from the store.
    RecordList again = Scan(Ftdi("1-4", "B"), Ftdi("1-3", "A2"));
    ASSERT_TRUE(next.InitDeviceInfos(again, "CFtd2xxDeviceInfo"));
    EXPECT_EQ(next.FindDeviceInfo("USB1")->GetPortChain(), "1-4");
}

// The inode of each stored record's value file (each rewrite of a record gives a new one).
std::vector<ino_t> StoredRecordFiles()
{
    // The order is that of StoredSubKeys, so in the test below index 0 is USB0 and index 1 is
    // USB1. A file that cannot be read gives 0, which is why the test first checks for a real
    // inode: two zeros would compare equal and prove nothing.
    std::vector<ino_t> inodes;
    CDvxUserSettings key(CUsbDeviceInfoHandling::GetKeyPath(), false);
    for (const CStdStr& name : StoredSubKeys())
    {
        CDvxUserSettings subKey(&key, name, false);
        struct stat status{};
        inodes.push_back(subKey.IsOpen() && ::stat((subKey.GetKey()->GetDirectory() + "/.values").c_str(), &status) == 0
                             ? status.st_ino
                             : 0);
    }
    return inodes;
}

TEST_F(UsbDeviceInfoHandling, AMergeRewritesOnlyTheRecordsThatChanged)
{
    RecordList first = Scan(Ftdi("1-3", "A"), Ftdi("1-4", "B"));
    ASSERT_TRUE(m_cache.InitDeviceInfos(first, "CFtd2xxDeviceInfo"));
    const std::vector<ino_t> written = StoredRecordFiles();
    ASSERT_EQ(written.size(), 2u);
    ASSERT_NE(written[0], 0u);

    // The same devices again, and an open state set twice: nothing stored changes.
    RecordList same = Scan(Ftdi("1-4", "B"), Ftdi("1-3", "A"));
    ASSERT_TRUE(m_cache.UpdateDeviceInfos(same, "CFtd2xxDeviceInfo", {}));
    ASSERT_TRUE(m_cache.SetDeviceOpenState("USB1", false));
    EXPECT_EQ(StoredRecordFiles(), written);

    // B is pulled out: only its record is written again, and it reads back unplugged.
    RecordList without = Scan(Ftdi("1-3", "A"));
    ASSERT_TRUE(m_cache.UpdateDeviceInfos(without, "CFtd2xxDeviceInfo", {}));
    const std::vector<ino_t> changed = StoredRecordFiles();
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0], written[0]);
    EXPECT_NE(changed[1], written[1]);
    CUsbDeviceInfoHandling next;
    next.SetInstanceKey(kKey);
    RecordList none;
    // An empty HID list makes the new object load the store without touching the FTDI records. An
    // empty FTDI list would mark both devices as unplugged and spoil the check of USB0 below.
    ASSERT_TRUE(next.UpdateDeviceInfos(none, "CHidDeviceInfo", {}));
    EXPECT_EQ(next.FindDeviceInfo("USB1")->GetPluggedIn(), 0);
    EXPECT_EQ(next.FindDeviceInfo("USB1")->GetSerialNumber(), "B");
    EXPECT_EQ(next.FindDeviceInfo("USB0")->GetPluggedIn(), 1);
}

// The flag needs three things together: a record held by this process and instance, a device that
// was away and is back, and a port of that name in the list passed in. In the first test the
// device was free, so the same return left the flag at 0.
TEST_F(UsbDeviceInfoHandling, AnOwnDeviceThatComesBackMarksItsPortForReopening)
{
    RecordList first = Scan(Ftdi("1-3", "A"), Ftdi("", "NOCHAIN", 0x21));
    ASSERT_TRUE(m_cache.InitDeviceInfos(first, "CFtd2xxDeviceInfo"));
    ASSERT_TRUE(m_cache.SetDeviceOpenState("USB0", true));
    ASSERT_TRUE(m_cache.SetDeviceOpenState("USB1", true));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), static_cast<int32_t>(DvxGetCurrentProcessId()));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByInstance(), kKey);

    CNamedPort port0("USB0");
    CNamedPort port1("USB1");
    // Both devices vanish while still recorded as open. The holder stays in the record, which lets
    // the next merge know whose port to mark; the loss alone sets no flag.
    RecordList gone = Scan();
    ASSERT_TRUE(m_cache.UpdateDeviceInfos(gone, "CFtd2xxDeviceInfo", {&port0, &port1}));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetPluggedIn(), 0);
    EXPECT_EQ(m_cache.FindDeviceInfo("USB1")->GetPluggedIn(), 0);
    EXPECT_EQ(port0.GetReopenFlag(), 0);

    // Both come back; the one without a chain is known by its location id.
    RecordList back = Scan(Ftdi("", "NOCHAIN", 0x21), Ftdi("1-3", "A"));
    ASSERT_TRUE(m_cache.UpdateDeviceInfos(back, "CFtd2xxDeviceInfo", {&port0, &port1}));
    EXPECT_EQ(port0.GetReopenFlag(), 1);
    EXPECT_EQ(port1.GetReopenFlag(), 1);
    // The key holds the location id in decimal: 0x21 is 33.
    EXPECT_EQ(m_cache.FindDeviceInfo("USB1")->GetDeviceKey(), "Ftd2xx-LocId-33");
    EXPECT_EQ(FtdiNames(), (std::vector<CStdStr>{"USB0", "USB1"}));
    ASSERT_TRUE(m_cache.SetDeviceOpenState("USB0", false));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), 0);
    // A name without a record is refused; no record is made for it.
    EXPECT_FALSE(m_cache.SetDeviceOpenState("USB7", true));
}

TEST_F(UsbDeviceInfoHandling, AnOpenStateWriteLeavesTheCacheAsTheStoreHoldsIt)
{
    RecordList first = Scan(Ftdi("1-3", "A"), Ftdi("1-4", "B"), Ftdi("1-5", "C"));
    ASSERT_TRUE(m_cache.InitDeviceInfos(first, "CFtd2xxDeviceInfo"));

    // Another holder (another library instance) takes USB1 and USB2 behind this cache's back;
    // this cache's own write of USB0 brings in theirs as well.
    CUsbDeviceInfoHandling other;
    other.SetInstanceKey(kKey + 1);
    // This object has not merged anything yet, so the call has to find USB1 in the store by
    // itself.
    ASSERT_TRUE(other.SetDeviceOpenState("USB1", true));
    ASSERT_TRUE(other.SetDeviceOpenState("USB2", true));
    ASSERT_TRUE(m_cache.SetDeviceOpenState("USB0", true));

    CUsbDeviceInfoHandling fresh;
    fresh.SetInstanceKey(kKey);
    RecordList none;
    // Again an HID merge only to load the store; the FTDI records arrive as they were written.
    ASSERT_TRUE(fresh.UpdateDeviceInfos(none, "CHidDeviceInfo", {}));
    for (const char* name : {"USB0", "USB1", "USB2"})
    {
        SCOPED_TRACE(name);
        const auto kept = m_cache.FindDeviceInfo(name);
        const auto stored = fresh.FindDeviceInfo(name);
        ASSERT_TRUE(kept && stored);
        EXPECT_TRUE(kept->IsSameRecord(*stored));
    }
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByInstance(), kKey);
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedBy(), GetLibraryFileName());
    // The write of USB0 must not put this cache's older view of USB2 back into the store, or the
    // other holder would be lost.
    EXPECT_EQ(m_cache.FindDeviceInfo("USB2")->GetOpenedByInstance(), kKey + 1);

    // Released, the record reads back free, its other values untouched.
    ASSERT_TRUE(m_cache.SetDeviceOpenState("USB0", false));
    CUsbDeviceInfoHandling after;
    after.SetInstanceKey(kKey);
    ASSERT_TRUE(after.UpdateDeviceInfos(none, "CHidDeviceInfo", {}));
    const auto released = after.FindDeviceInfo("USB0");
    ASSERT_TRUE(released);
    EXPECT_TRUE(released->IsSameRecord(*m_cache.FindDeviceInfo("USB0")));
    EXPECT_EQ(released->GetOpenedByProcess(), 0);
    EXPECT_EQ(released->GetOpenedBy(), "");
    EXPECT_EQ(released->GetSerialNumber(), "A");
    EXPECT_EQ(released->GetPluggedIn(), 1);
}

TEST_F(UsbDeviceInfoHandling, ANewDeviceTakesAnUnpluggedFreeNameOfItsClassElseTheLowestFree)
{
    // The table is filled from braced lists, which copy their elements, so the records are held by
    // shared_ptr here.
    const auto stored = [](std::unique_ptr<CUsbDeviceInfo> record) {
        return std::shared_ptr<CUsbDeviceInfo>(std::move(record));
    };
    // Names are numbered across all driver classes. In the HID case USB0 is unplugged but belongs
    // to another class: the FTDI device may not take it over, and the number is still in use, so
    // it gets USB1. With USB0 and USB2 both plugged in, the lowest free number is 1.
    const struct
    {
        const char* what;
        // What the shared cache holds before (subkey, record), and the chains plugged in besides
        // the new device's 2-1.
        std::vector<std::pair<CStdStr, std::shared_ptr<CUsbDeviceInfo>>> stored;
        std::vector<CStdStr> present;
        const char* expectedName;
    } cases[] = {
        {"an unplugged free FTDI name is taken over",
         {{"0 Ftd2xxDeviceInfo", stored(Named(Ftdi("1-1", "OLD"), "USB0", 0))}},
         {},
         "USB0"},
        {"an unplugged HID name is not", {{"0 HidDeviceInfo", stored(Named(Hid("1-1"), "USB0", 0))}}, {}, "USB1"},
        {"the gap between USB0 and USB2",
         {{"0 Ftd2xxDeviceInfo", stored(Named(Ftdi("1-1", "X"), "USB0"))},
          {"2 Ftd2xxDeviceInfo", stored(Named(Ftdi("1-2", "Y"), "USB2"))}},
         {"1-1", "1-2"},
         "USB1"},
        {"an empty cache starts at USB0", {}, {}, "USB0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeleteStoredCache();
        for (const auto& [name, record] : c.stored)
        {
            Store(name, *record);
        }
        CUsbDeviceInfoHandling cache;
        cache.SetInstanceKey(kKey);
        RecordList scan;
        for (const CStdStr& chain : c.present)
        {
            // The serial number differs from the stored X and Y on purpose; the chain alone ties
            // these devices to their records and keeps their names in use.
            scan.push_back(Ftdi(chain, "OLD"));
        }
        scan.push_back(Ftdi("2-1", "NEW"));
        ASSERT_TRUE(cache.InitDeviceInfos(scan, "CFtd2xxDeviceInfo"));
        const auto record = cache.FindDeviceInfo(c.expectedName);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetPortChain(), "2-1");
        EXPECT_EQ(record->GetSerialNumber(), "NEW");
        // A record that was taken over must be fully the new device's: chain, serial number and
        // plugged-in state, with nothing left of OLD.
        EXPECT_EQ(record->GetPluggedIn(), 1);
    }
}

TEST_F(UsbDeviceInfoHandling, HoldersAreKeptWhileTheirProcessLivesAndFreedAfter)
{
    // A process that has ended (reaped), and process 1, which always runs.
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
    {
        // _exit ends the child without running the exit handlers it inherited from the test
        // program.
        _exit(0);
    }
    // Until it is waited for, an ended child keeps its process id, so it must be reaped before it
    // can stand for a process that is gone.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    auto heldByEnded = Named(Ftdi("1-1", "A"), "USB0", 1);
    heldByEnded->SetOpenedByProcess(ended);
    heldByEnded->SetOpenedByInstance(7);
    Store("0 Ftd2xxDeviceInfo", *heldByEnded);
    auto heldByRunning = Named(Ftdi("1-2", "B"), "USB1", 0);
    heldByRunning->SetOpenedByProcess(1);
    heldByRunning->SetOpenedByInstance(7);
    Store("1 Ftd2xxDeviceInfo", *heldByRunning);

    // The running holder's unplugged device is not given away, so the new device waits.
    RecordList scan = Scan(Ftdi("1-1", "A"), Ftdi("3-1", "NEW"));
    ASSERT_TRUE(m_cache.InitDeviceInfos(scan, "CFtd2xxDeviceInfo"));
    // The device on 3-1 is still in the list: it neither took USB1 nor was given a new USB2. The
    // one on 1-1 was matched to USB0, whose ended holder was cleared.
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), 0);
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedBy(), "");
    EXPECT_EQ(m_cache.FindDeviceInfo("USB1")->GetOpenedByProcess(), 1);
    EXPECT_EQ(m_cache.FindDeviceInfo("USB1")->GetPluggedIn(), 0);
    EXPECT_EQ(FtdiNames(), (std::vector<CStdStr>{"USB0", "USB1"}));
    EXPECT_TRUE(IsProcessAlive(1));
    EXPECT_FALSE(IsProcessAlive(ended));
    // To calls such as kill(), 0 and -1 mean groups of processes and not a single one, so neither
    // may count as a living holder.
    EXPECT_FALSE(IsProcessAlive(0));
    EXPECT_FALSE(IsProcessAlive(-1));
}

// The child reports through a pipe and its exit status, because a failed check inside it would not
// reach the parent's test result. Both pipes are made before the fork so that the two processes
// share them.
TEST_F(UsbDeviceInfoHandling, ASecondProcessSeesTheDeviceHeldUntilTheFirstHasEnded)
{
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0)
    {
        // The first process: finds the device, opens it, says so and waits to be let go.
        alarm(30);
        CUsbDeviceInfoHandling cache;
        cache.SetInstanceKey(kKey);
        RecordList scan = Scan(Ftdi("1-3", "A"));
        const bool held = cache.InitDeviceInfos(scan, "CFtd2xxDeviceInfo") && cache.SetDeviceOpenState("USB0", true);
        const char answer = held ? 'y' : 'n';
        char go = 0;
        const bool talked = write(toParent[1], &answer, 1) == 1 && read(toChild[0], &go, 1) == 1;
        // The child ends without releasing USB0, so the store still names it as the holder.
        _exit(talked ? 0 : 1);
    }
    pollfd ready{toParent[0], POLLIN, 0};
    // This process also has the write end of the pipe open, so a child that died would not end a
    // plain read. The limit of ten seconds does.
    ASSERT_EQ(poll(&ready, 1, 10000), 1);
    char answer = 0;
    ASSERT_EQ(read(toParent[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');

    RecordList scan = Scan(Ftdi("1-3", "A"));
    ASSERT_TRUE(m_cache.InitDeviceInfos(scan, "CFtd2xxDeviceInfo"));
    // Both processes use the same instance key, so only the process id tells the two holders
    // apart.
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), first);
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByInstance(), kKey);

    const char go = 'g';
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    int status = -1;
    // The child must be gone and reaped before the next merge, which is expected to clear its
    // hold. Status 0 means that it exited normally and that both pipe transfers worked.
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_EQ(status, 0);
    RecordList again = Scan(Ftdi("1-3", "A"));
    ASSERT_TRUE(m_cache.UpdateDeviceInfos(again, "CFtd2xxDeviceInfo", {}));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), 0);
    for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
    {
        close(fd);
    }
}

// In a scan scope (one host call) a merge that would change nothing is passed over; a different
// scan, a device held by this process and a holder that has ended still make a merge.
TEST_F(UsbDeviceInfoHandling, InAScanScopeOnlyMergesThatWouldChangeNothingArePassedOver)
{
    const CDvxScanScope scope;
    // The list is taken by value because a merge empties it; each call needs a fresh one.
    const auto merge = [this](RecordList scan, const std::vector<CPortBase*>& ports = {}) {
        return m_cache.UpdateDeviceInfos(scan, "CHidDeviceInfo", ports);
    };
    RecordList first = Scan(Hid("1-5"));
    ASSERT_TRUE(m_cache.InitDeviceInfos(first, "CHidDeviceInfo"));
    ASSERT_TRUE(merge(Scan(Hid("1-5"))));
    ASSERT_TRUE(merge(Scan()));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetPluggedIn(), 0);
    // This list equals the first one, but the empty list in between changed the record. Only a
    // repeat of the latest state may be passed over, or USB0 would stay unplugged.
    ASSERT_TRUE(merge(Scan(Hid("1-5"))));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetPluggedIn(), 1);

    // Every merge marks a held HID device's port for reopening, also when nothing else changes.
    ASSERT_TRUE(m_cache.SetDeviceOpenState("USB0", true));
    ASSERT_TRUE(merge(Scan(Hid("1-5"))));
    ASSERT_TRUE(merge(Scan(Hid("1-5"))));
    CNamedPort port0("USB0");
    // The two merges before had the same list and no port. If this one were passed over as a
    // repeat, the flag would stay at 0.
    ASSERT_TRUE(merge(Scan(Hid("1-5")), {&port0}));
    EXPECT_EQ(port0.GetReopenFlag(), 1);
}

TEST_F(UsbDeviceInfoHandling, InAScanScopeAHolderThatHasEndedIsForgottenByTheNextMerge)
{
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0)
    {
        alarm(30);
        // The child has to close its own copy of the write end, or its read would not end when the
        // parent closes the other copy.
        close(release[1]);
        char go = 0;
        // The end of the pipe makes read return 0, which counts as success here; only an error
        // gives exit code 1.
        _exit(read(release[0], &go, 1) >= 0 ? 0 : 1);
    }
    auto held = Named(Ftdi("1-3", "A"), "USB0");
    held->SetOpenedByProcess(holder);
    held->SetOpenedByInstance(7);
    Store("0 Ftd2xxDeviceInfo", *held);

    const CDvxScanScope scope;
    // The second round repeats the first with the holder still alive, so it may be passed over.
    // Both must leave the holder in the record.
    for (int merge = 0; merge < 2; ++merge)
    {
        RecordList scan = Scan(Ftdi("1-3", "A"));
        ASSERT_TRUE(m_cache.InitDeviceInfos(scan, "CFtd2xxDeviceInfo"));
        EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), holder);
    }
    close(release[1]);
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
    // The devices are the same as in the loop; only the holder's death differs. The merge must
    // notice it, although the scan scope is still open.
    RecordList scan = Scan(Ftdi("1-3", "A"));
    ASSERT_TRUE(m_cache.UpdateDeviceInfos(scan, "CFtd2xxDeviceInfo", {}));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), 0);
    close(release[0]);
}

TEST_F(UsbDeviceInfoHandling, SubKeysAreReadByTheirNameAndThoseThatCannotBeAreKept)
{
    // Among them: a record of a class that no USB driver writes, and one whose port name is not
    // a name the cache gives (it would reach lock and key names).
    Store("3 Ftd2xxDeviceInfo", *Named(Ftdi("1-3", "A"), "USB3"));
    // The subkey's number and the name in the record differ here, 3 and USB9, but already the
    // class keeps this record out.
    Store("3 UsbDeviceInfo", *Named(std::make_unique<CUsbDeviceInfo>(), "USB9"));
    Store("4 Ftd2xxDeviceInfo", *Named(Ftdi("1-4", "B"), "USB4/../../x"));
    Store("Ftd2xxDeviceInfo 10", *Named(Ftdi("1-5", "C"), "USB10"));
    // Number and class may stand in either order, parted by a space or an underscore. The merge
    // writes them back as number, space, class: this one becomes "2 HidDeviceInfo", and
    // "Ftd2xxDeviceInfo 10" becomes "10 Ftd2xxDeviceInfo".
    Store("_2_HidDeviceInfo", *Named(Hid("2-1"), "USB2"));
    // USB05 is refused for its leading zero, since the cache itself would write USB5.
    Store("5 Ftd2xxDeviceInfo", *Named(Ftdi("1-6", "D"), "USB05"));
    // A second claim to USB3. The record on 1-3 keeps the name, and this one is not loaded but
    // stays in the store.
    Store("6 Ftd2xxDeviceInfo", *Named(Ftdi("1-7", "E"), "USB3"));

    RecordList scan;
    // The list is empty, so no FTDI device is present, yet the stored names are still listed:
    // being unplugged does not remove a name.
    ASSERT_TRUE(m_cache.InitDeviceInfos(scan, "CFtd2xxDeviceInfo"));
    EXPECT_EQ(FtdiNames(), (std::vector<CStdStr>{"USB10", "USB3"}));
    EXPECT_EQ(ChainOf("USB3"), "1-3");
    std::vector<CStdStr> hidNames;
    m_cache.GetPortNames(CHidDeviceInfo(), hidNames);
    EXPECT_EQ(hidNames, (std::vector<CStdStr>{"USB2"}));
    // The merge wrote the readable records back under their names and left the others alone.
    EXPECT_EQ(StoredSubKeys(), (std::vector<CStdStr>{"10 Ftd2xxDeviceInfo", "2 HidDeviceInfo", "3 Ftd2xxDeviceInfo",
                                                     "3 UsbDeviceInfo", "4 Ftd2xxDeviceInfo", "5 Ftd2xxDeviceInfo",
                                                     "6 Ftd2xxDeviceInfo"}));
}

TEST_F(UsbDeviceInfoHandling, PortNamesComeInByteOrderAndByProductId)
{
    Store("2 Ftd2xxDeviceInfo", *Named(Ftdi("1-1", "A"), "USB2"));
    Store("10 Ftd2xxDeviceInfo", *Named(Ftdi("1-2", "B", 0, 0xA8B0), "USB10"));
    Store("0 Ftd2xxDeviceInfo", *Named(Ftdi("1-3", "C"), "USB0"));
    Store("1 Ftd2xxDeviceInfo", *Named(Ftdi("1-4", "D"), "USB1"));
    RecordList scan;
    ASSERT_TRUE(m_cache.InitDeviceInfos(scan, "CFtd2xxDeviceInfo"));
    // Byte order compares the digits as text, so USB10 comes before USB2.
    EXPECT_EQ(FtdiNames(), (std::vector<CStdStr>{"USB0", "USB1", "USB10", "USB2"}));
    std::vector<CStdStr> names{"stale"};
    // Only the product id is compared: VID_9999 still finds the records with vendor 0x0403. Blanks
    // around the id do no harm, and the "stale" entry shows that the list is emptied first.
    ASSERT_TRUE(m_cache.GetPortNamesByDeviceId(" VID_9999&PID_6001 ", CFtd2xxDeviceInfo(), names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"USB0", "USB1", "USB2"}));
    // The lower-case digits do not match USB10, whose product id is 0xA8B0. The call still
    // succeeds, with an empty list.
    ASSERT_TRUE(m_cache.GetPortNamesByDeviceId("VID_0403&PID_a8b0", CFtd2xxDeviceInfo(), names));
    EXPECT_TRUE(names.empty());
    // A text with two ids gives no names at all, although each id alone would fit a stored record.
    ASSERT_TRUE(m_cache.GetPortNamesByDeviceId("VID_0403&PID_6001 VID_0403&PID_A8B0", CFtd2xxDeviceInfo(), names));
    EXPECT_TRUE(names.empty());
}

TEST_F(UsbDeviceInfoHandling, OnlyTheFirstLookClearsACacheFoundEmpty)
{
    // The FTDI gateway's merge finds the shared cache empty and fills it; the HID gateway's merge
    // on the same cache object must not take those records away again.
    RecordList ftdi = Scan(Ftdi("1-3", "A"));
    ASSERT_TRUE(m_cache.InitDeviceInfos(ftdi, "CFtd2xxDeviceInfo"));
    RecordList hid = Scan(Hid("2-1"));
    ASSERT_TRUE(m_cache.InitDeviceInfos(hid, "CHidDeviceInfo"));
    EXPECT_EQ(ChainOf("USB0"), "1-3");
    // The HID device gets the next free number after the FTDI one, as the classes share one row of
    // names.
    EXPECT_EQ(ChainOf("USB1"), "2-1");
    EXPECT_EQ(StoredSubKeys(), (std::vector<CStdStr>{"0 Ftd2xxDeviceInfo", "1 HidDeviceInfo"}));

    // Clearing forgets both, in memory and in the store.
    ASSERT_TRUE(m_cache.ClearCache());
    EXPECT_TRUE(FtdiNames().empty());
    EXPECT_TRUE(StoredSubKeys().empty());
}

// A user is known by the address it passes in, not by the value there. The same address may hold
// caches under several keys, as first does here with kKey and kKey + 1.
TEST(UsbDeviceInfoHandlingSharing, OneCachePerInstanceKeyLivesAsLongAsItsLastUser)
{
    DeleteStoredCache();
    int first = 0;
    int second = 0;
    CUsbDeviceInfoHandling* cache = CUsbDeviceInfoHandling::Acquire(kKey, &first);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(CUsbDeviceInfoHandling::Acquire(kKey, &second), cache);
    EXPECT_NE(CUsbDeviceInfoHandling::Acquire(kKey + 1, &first), cache);
    EXPECT_EQ(cache->GetInstanceKey(), kKey);
    ASSERT_TRUE(CUsbDeviceInfoHandling::Release(kKey, &first));
    // Still there for the second user (the sanitizer would catch a freed one).
    RecordList scan = Scan(Ftdi("1-3", "A"));
    EXPECT_TRUE(cache->InitDeviceInfos(scan, "CFtd2xxDeviceInfo"));
    EXPECT_TRUE(CUsbDeviceInfoHandling::Release(kKey, &second));
    EXPECT_TRUE(CUsbDeviceInfoHandling::Release(kKey + 1, &first));
    // The last user's release removed the cache for this key, so one more finds nothing and fails.
    EXPECT_FALSE(CUsbDeviceInfoHandling::Release(kKey, &second));
    DeleteStoredCache();
}

TEST(UsbDeviceInfoHandlingConcurrency, MergesOpenStatesAndLookUpsFromSeveralThreads)
{
    DeleteStoredCache();
    CUsbDeviceInfoHandling cache;
    cache.SetInstanceKey(kKey);
    RecordList first = Scan(Ftdi("1-1", "A"), Ftdi("1-2", "B"));
    ASSERT_TRUE(cache.InitDeviceInfos(first, "CFtd2xxDeviceInfo"));
    std::atomic<int> wrongNames{0};
    std::atomic<bool> merging{true};
    std::vector<std::thread> mergers;
    for (int t = 0; t < 2; ++t)
    {
        // The thread number is captured by value because the loop goes on changing it. The cache
        // can be captured by reference, as all threads are joined before it ends.
        mergers.emplace_back([&cache, t] {
            for (int i = 0; i < 3; ++i)
            {
                RecordList scan = Scan(Ftdi("1-2", "B"), Ftdi("1-1", "A"));
                CNamedPort port("USB0");
                cache.UpdateDeviceInfos(scan, "CFtd2xxDeviceInfo", {&port});
                // With i running over 0, 1 and 2, each thread opens its device, releases it and
                // opens it again. The two threads use different names but write to the same store.
                cache.SetDeviceOpenState(t == 0 ? "USB0" : "USB1", i % 2 == 0);
            }
        });
    }
    // The merges put the same devices in again and again, so at no moment may a reader see a name
    // missing or moved to another chain. Failures are only counted here and checked once after the
    // join.
    std::thread reader([&] {
        while (merging)
        {
            std::vector<CStdStr> names;
            cache.GetPortNames(CFtd2xxDeviceInfo(), names);
            const auto record = cache.FindDeviceInfo("USB1");
            if (names != std::vector<CStdStr>{"USB0", "USB1"} || !record || record->GetPortChain() != "1-2")
            {
                ++wrongNames;
            }
        }
    });
    for (auto& thread : mergers)
    {
        thread.join();
    }
    // The flag falls only after the mergers are joined, so the reader keeps looking for as long as
    // they work. It must fall before the reader's join, or that would wait forever.
    merging = false;
    reader.join();
    EXPECT_EQ(wrongNames, 0);
    DeleteStoredCache();
}
