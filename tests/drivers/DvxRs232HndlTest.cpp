/*
 * Checks the serial handle on two levels. Its time-out and line-flag calculations run on plain
 * values without a port, while the transfer tests open the handle on the slave end of a
 * pseudo-terminal and play the device on the master end. The fixture opens the port but does not
 * configure it, so a test calls SetPortSettings before it moves bytes. Line settings are read back
 * through the test's own slave descriptor, which shows what the kernel holds and not only what the
 * handle remembers. The last tests cover which names can be opened and how ports registered in the
 * settings store join the listing.
 */
#include "drivers/handles/DvxRs232Hndl.h"

#include "core/settings/SettingsKey.h"
#include "core/settings/TemporarySettingsRoot.h"
#include "drivers/PtyPair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>

#include <termios.h>

namespace
{
using Clock = std::chrono::steady_clock;

// The cast cuts off fractions, so 149.9 ms counts as 149. The lower bounds in the tests below
// therefore lie a little under the time-out they check.
int64_t MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(DvxRs232Hndl, ReadTimeoutsFollowTheIntervalRule)
{
    struct SCase
    {
        uint32_t timeout;
        uint32_t interval;
    };
    // The pairs follow one rule: a tenth of the time-out, raised to at least 200, but never above
    // the time-out itself. So 2500 gives 250, 1000 gives 100 raised to 200, and 100 gives 200 cut
    // back to 100.
    const SCase cases[] = {{0, 0}, {100, 100}, {200, 200}, {201, 200}, {1000, 200}, {2500, 250}, {5000, 500}};
    for (const SCase& item : cases)
    {
        const auto timeouts = CDvxRs232HndlBase::ComputeReadTimeouts(item.timeout);
        EXPECT_EQ(timeouts.interval, item.interval) << item.timeout;
        EXPECT_EQ(timeouts.totalConstant, item.timeout) << item.timeout;
    }
}

TEST(DvxRs232Hndl, PortModesSetEightDataBitsOneStopBitAndTheirParity)
{
    struct SCase
    {
        uint16_t mode;
        bool evenParity;
    };
    // Mode 7 has to end with the same framing as mode 0: only mode 1 turns parity on.
    for (const SCase& item : {SCase{0, false}, SCase{1, true}, SCase{7, false}})
    {
        // Start from a line in cooked mode with odd parity, two stop bits and every kind of flow
        // control, so that every flag the mode owns has to change.
        CDvxRs232HndlBase::SLineFlags flags{ICRNL | IXON | IXOFF | INPCK | ISTRIP, OPOST,
                                            CS7 | CSTOPB | PARENB | PARODD | CRTSCTS | HUPCL,
                                            ICANON | ECHO | ISIG | IEXTEN};
        CDvxRs232HndlBase::ApplyPortModeFlags(flags, item.mode);
        // CSIZE masks a field of several bits, so the whole value is compared. A test for non-zero
        // would also pass with the CS7 the line started with.
        EXPECT_EQ(flags.controlFlags & CSIZE, static_cast<uint32_t>(CS8)) << item.mode;
        EXPECT_EQ((flags.controlFlags & PARENB) != 0, item.evenParity) << item.mode;
        EXPECT_EQ(flags.controlFlags & (PARODD | CSTOPB | CRTSCTS), 0u) << item.mode;
        // CLOCAL (ignore the modem lines) and CREAD (enable the receiver) are missing from the
        // starting flags, so finding them proves that the mode sets them.
        EXPECT_NE(flags.controlFlags & CLOCAL, 0u);
        EXPECT_NE(flags.controlFlags & CREAD, 0u);
        // Parity checking stays off also with even parity, and nothing translates the bytes.
        EXPECT_EQ(flags.inputFlags, 0u) << item.mode;
        EXPECT_EQ(flags.outputFlags, 0u) << item.mode;
        EXPECT_EQ(flags.localFlags, 0u) << item.mode;
        // What the mode does not own stays as it was.
        EXPECT_NE(flags.controlFlags & HUPCL, 0u);
    }
}

TEST(DvxRs232Hndl, WithoutAPortNothingMovesAndAWriteSetsTheLastError)
{
    CDvxRs232Hndl handle;
    uint8_t bytes[4] = {1, 2, 3, 4};
    // Starts off zero, so that the zero expected after the write must have been stored by a call.
    uint32_t moved = 99;
    EXPECT_FALSE(handle.ReadBytes(bytes, 4, 4, &moved));
    // Has to be checked before the write: a read without a port fails but leaves the last error
    // alone, and the write is what sets it.
    EXPECT_EQ(handle.GetLastError(), CDvxErrorHndl::kNoError);
    EXPECT_FALSE(handle.WriteBytes(bytes, 4, &moved));
    EXPECT_EQ(moved, 0u);
    EXPECT_EQ(handle.GetLastError(), CDvxErrorHndl::kPortNotOpen);
    EXPECT_FALSE(handle.CloseDevice());
    EXPECT_FALSE(handle.SetPortSettings(9600, 100, false));
    EXPECT_FALSE(handle.PurgeDevice());
    // A mode is kept while no port is open, for the next configuration.
    EXPECT_FALSE(handle.SetPortMode(1));
    // The call above answered false and still stored the mode, so its result tells whether a port
    // was configured, not whether the mode was taken.
    EXPECT_EQ(handle.GetPortMode(), 1);
}

class DvxRs232HndlOnPty : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on an open
    // port.
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.IsValid());
        ASSERT_TRUE(m_handle.OpenDevice(&m_record));
    }

    // Answers the speed code (B9600 and so on), not the rate in bits per second. The settings
    // belong to the terminal and not to a descriptor, so the test's own slave descriptor shows
    // what the handle configured. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    speed_t LibrarySpeed() const
    {
        termios line{};
        EXPECT_EQ(::tcgetattr(m_pty.GetSlave(), &line), 0);
        return ::cfgetospeed(&line);
    }

    CPtyPair m_pty;
    // Initialised from m_pty, so it must stay declared after it. As members are destroyed in
    // reverse order, the handle goes first and the pseudo-terminal last.
    CRs232DeviceInfo m_record{m_pty.GetSlavePath()};
    CDvxRs232Hndl m_handle;
};

TEST_F(DvxRs232HndlOnPty, BytesMoveBothWays)
{
    ASSERT_TRUE(m_handle.SetPortSettings(115200, 500, false));
    const std::vector<uint8_t> frame = {0x90, 0x02, 0x10, 0x01, 0x02, 0x03, 0xC6, 0x40};
    uint32_t written = 0;
    ASSERT_TRUE(m_handle.WriteBytes(frame.data(), static_cast<uint32_t>(frame.size()), &written));
    EXPECT_EQ(written, frame.size());
    EXPECT_EQ(m_pty.ReadFromMaster(frame.size(), 1000), frame);

    // Contains the bytes that a cooked line would act on: 0x0D and 0x0A are carriage return and
    // line feed, 0x11 and 0x13 are the flow-control characters XON and XOFF.
    const std::vector<uint8_t> answer = {0x00, 0x0D, 0x0A, 0xFF, 0x11, 0x13};
    ASSERT_TRUE(m_pty.WriteToMaster(answer));
    std::vector<uint8_t> received(answer.size());
    uint32_t read = 0;
    ASSERT_TRUE(m_handle.ReadBytes(received.data(), static_cast<uint32_t>(received.size()),
                                  static_cast<uint32_t>(received.size()), &read));
    EXPECT_EQ(read, answer.size());
    // Raw: carriage returns, line feeds and flow-control characters come through unchanged.
    EXPECT_EQ(received, answer);
}

// The purge drops what waits to be read and keeps what was written: an acknowledge written just
// before it still reaches the device.
TEST_F(DvxRs232HndlOnPty, PurgeDropsWaitingInputAndKeepsWrittenBytes)
{
    ASSERT_TRUE(m_handle.SetPortSettings(115200, 200, false));
    ASSERT_TRUE(m_pty.WriteToMaster({0x4F, 0x4F, 0x4F}));
    // The device's bytes have arrived before the acknowledge is written and the purge follows it
    // at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<uint8_t> acknowledge = {0x4F};
    uint32_t written = 0;
    ASSERT_TRUE(m_handle.WriteBytes(acknowledge.data(), 1, &written));
    ASSERT_TRUE(m_handle.PurgeDevice());
    EXPECT_EQ(m_pty.ReadFromMaster(1, 1000), acknowledge);
    uint8_t byte = 0;
    uint32_t read = 0;
    // With the input purged, this read waits out the 200 ms set above. Any of the three bytes that
    // survived the purge would show up in the count.
    m_handle.ReadBytes(&byte, 1, 1, &read);
    EXPECT_EQ(read, 0u);
}

TEST_F(DvxRs232HndlOnPty, EveryAcceptedRateReadsBack)
{
    struct SCase
    {
        uint32_t rate;
        speed_t code;
    };
    // A code of 0 marks a rate for which there is no speed constant to compare with; the branch
    // below then expects the rate to be held as a number.
    const SCase cases[] = {{9600, B9600},   {19200, B19200},   {38400, B38400},
                           {57600, B57600}, {115200, B115200}, {14400, 0}};
    for (const SCase& item : cases)
    {
        ASSERT_TRUE(m_handle.SetPortSettings(item.rate, 100, false)) << item.rate;
        // This is the rate the handle remembers; the read-back below is the rate the kernel holds.
        // Both have to agree.
        EXPECT_EQ(m_handle.GetBaudRate(), item.rate);
        SLineReadBack line;
        ASSERT_TRUE(ReadLineSettings(m_pty.GetSlave(), line));
        EXPECT_EQ(line.outputSpeed, item.rate);
        if (item.code != 0)
        {
            EXPECT_EQ(LibrarySpeed(), item.code) << item.rate;
            EXPECT_FALSE(line.speedGivenInFull);
        }
        else
        {
            // 14400 has no speed code of its own: the kernel holds it in full.
            EXPECT_TRUE(line.speedGivenInFull);
        }
    }
}

TEST_F(DvxRs232HndlOnPty, RateOutsideTheListFailsAfterTheEarlierSteps)
{
    ASSERT_TRUE(m_handle.SetPortSettings(19200, 100, false));
    EXPECT_FALSE(m_handle.SetPortSettings(1000000, 300, false));
    // 14401 lies right beside the accepted 14400, so this shows that a rate is matched exactly and
    // not rounded to a neighbour.
    EXPECT_FALSE(m_handle.SetPortSettings(14401, 300, true));
    // The time-out of the failed call was applied, the rate was not.
    EXPECT_EQ(m_handle.GetTimeout(), 300u);
    EXPECT_EQ(m_handle.GetBaudRate(), 19200u);
    EXPECT_EQ(LibrarySpeed(), static_cast<speed_t>(B19200));
    // With only-if-changed and the same values nothing needs to change.
    EXPECT_TRUE(m_handle.SetPortSettings(19200, 300, true));
}

TEST_F(DvxRs232HndlOnPty, ConfigurationMakesTheLineRaw)
{
    ASSERT_TRUE(m_handle.SetPortMode(1));
    ASSERT_TRUE(m_handle.SetPortSettings(57600, 100, false));
    termios line{};
    ASSERT_EQ(::tcgetattr(m_pty.GetSlave(), &line), 0);
    // A pseudo-terminal keeps no parity bit (its driver clears it), so the framing is checked
    // on what it does keep.
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INPCK), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    // The mode set before the configuration is still remembered. This is the only trace of it that
    // can be checked here, as the parity bit does not stay on this line.
    EXPECT_EQ(m_handle.GetPortMode(), 1);
}

TEST_F(DvxRs232HndlOnPty, AShortReadEndsAtTheTotalTimeoutOrAtTheIntervalAfterTheFirstBytes)
{
    // The lower bounds lie 10 ms under the expected ends, 150 and 200. The upper bounds leave room
    // for a busy machine, but 1500 stays below the total of 2000, so a read that ignored the
    // interval would fail the second case.
    const struct
    {
        uint32_t timeout;
        int64_t least;
        int64_t most;
    } cases[] = {
        // A read that gets fewer bytes than asked ends at the total time-out.
        {150, 140, 1000},
        // T = 2000 gives an interval of 200 ms: a read that got bytes ends 200 ms after the last one.
        {2000, 190, 1500},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.timeout);
        ASSERT_TRUE(m_handle.SetPortSettings(9600, entry.timeout, false));
        ASSERT_TRUE(m_pty.WriteToMaster({1, 2, 3, 4}));
        uint8_t buffer[10] = {};
        uint32_t read = 0;
        const auto start = Clock::now();
        // Ten bytes are asked for and four are there. The result is false, yet the count and the
        // buffer still deliver what came, so a caller must look at both.
        EXPECT_FALSE(m_handle.ReadBytes(buffer, sizeof(buffer), sizeof(buffer), &read));
        const int64_t elapsed = MillisecondsSince(start);
        EXPECT_EQ(read, 4u);
        EXPECT_EQ(buffer[3], 4);
        EXPECT_GE(elapsed, entry.least);
        EXPECT_LT(elapsed, entry.most);
    }
}

TEST_F(DvxRs232HndlOnPty, NothingArrivingEndsTheReadAtTheTotalTimeout)
{
    ASSERT_TRUE(m_handle.SetPortSettings(9600, 300, false));
    uint8_t buffer[4] = {};
    uint32_t read = 7;
    const auto start = Clock::now();
    EXPECT_FALSE(m_handle.ReadBytes(buffer, sizeof(buffer), sizeof(buffer), &read));
    EXPECT_EQ(read, 0u);
    // For a time-out of 300 the interval is 200. A read that lasts at least 290 ms shows that the
    // interval does not run before the first byte has arrived.
    EXPECT_GE(MillisecondsSince(start), 290);
}

TEST_F(DvxRs232HndlOnPty, VanishedPeerFailsTransfersAtOnce)
{
    // The long time-out makes the difference visible: read and write together must end within 1000
    // ms, which a read waiting out its 5000 ms could not do.
    ASSERT_TRUE(m_handle.SetPortSettings(9600, 5000, false));
    m_pty.CloseMaster();
    uint8_t buffer[4] = {};
    uint32_t moved = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(m_handle.ReadBytes(buffer, sizeof(buffer), sizeof(buffer), &moved));
    EXPECT_FALSE(m_handle.WriteBytes(buffer, sizeof(buffer), &moved));
    EXPECT_LT(MillisecondsSince(start), 1000);
    EXPECT_TRUE(m_handle.CloseDevice());
}

TEST_F(DvxRs232HndlOnPty, ReopenedPortIsConfiguredInFullAlsoWithOnlyIfChanged)
{
    ASSERT_TRUE(m_handle.SetPortSettings(19200, 100, false));
    ASSERT_TRUE(m_handle.CloseDevice());
    // Meanwhile the port went back to a cooked line at another rate (a replugged adapter).
    termios line{};
    ASSERT_EQ(::tcgetattr(m_pty.GetSlave(), &line), 0);
    line.c_lflag |= ICANON | ECHO;
    ::cfsetospeed(&line, B9600);
    ::cfsetispeed(&line, B9600);
    ::tcsetattr(m_pty.GetSlave(), TCSANOW, &line);
    // The result of tcsetattr is not looked at, so this makes sure that the line really left 19200
    // before the port is opened again.
    ASSERT_EQ(LibrarySpeed(), static_cast<speed_t>(B9600));

    ASSERT_TRUE(m_handle.OpenDevice(&m_record));
    // Rate and time-out equal those of the first configuration. If the handle compared them with
    // values remembered from before the close, it would skip the work and leave the line cooked at
    // 9600.
    ASSERT_TRUE(m_handle.SetPortSettings(19200, 100, true));
    ASSERT_EQ(::tcgetattr(m_pty.GetSlave(), &line), 0);
    EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B19200));
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(m_handle.GetReadTimeouts().totalConstant, 100u);
}

TEST_F(DvxRs232HndlOnPty, PortIsOpenedForOneHandleOnly)
{
    CDvxRs232Hndl second;
    EXPECT_FALSE(second.OpenDevice(&m_record));
    ASSERT_TRUE(m_handle.CloseDevice());
    // The same call failed above and succeeds once the first handle has closed, so the refusal
    // came from the port being held and not from the second handle.
    EXPECT_TRUE(second.OpenDevice(&m_record));
}

TEST_F(DvxRs232HndlOnPty, DestroyingTheHandleClosesThePort)
{
    {
        CDvxRs232Hndl other;
        // The fixture's handle has to let go first, because the port opens for one handle at a
        // time.
        ASSERT_TRUE(m_handle.CloseDevice());
        ASSERT_TRUE(other.OpenDevice(&m_record));
    }
    // Succeeds only if the end of the scope above released the port, as nothing closed the other
    // handle explicitly.
    EXPECT_TRUE(m_handle.OpenDevice(&m_record));
}

TEST(DvxRs232Hndl, PortNamesMustFitAndNameATerminal)
{
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    // Links to the pseudo-terminal under a folder deep enough that the path has 254 and 255
    // characters.
    const std::filesystem::path base = std::filesystem::temp_directory_path() / ("rs232-names-" + std::to_string(::getpid()));
    std::filesystem::path folder = base;
    while (folder.string().size() < 200)
    {
        folder /= std::string(40, 'd');
    }
    std::filesystem::create_directories(folder);
    // Each round above adds 41 characters, a separator and 40 letters. A base of 30 characters
    // grows to 71, 112, 153, 194 and 235; room is then 254 - 235 - 1 = 18, and 235 + 1 + 18 gives
    // 254. From a base below 200 the folder ends at 240 at most, so room is at least 13.
    const size_t room = 254 - folder.string().size() - 1;
    const std::filesystem::path fits = folder / std::string(room, 'p');
    const std::filesystem::path tooLong = folder / std::string(room + 1, 'p');
    std::filesystem::create_symlink(pty.GetSlavePath(), fits);
    std::filesystem::create_symlink(pty.GetSlavePath(), tooLong);
    ASSERT_EQ(fits.string().size(), 254u);
    ASSERT_EQ(tooLong.string().size(), 255u);
    const std::filesystem::path plainFile = base / "plain";
    // The stream is a temporary, so the file is written and closed at the end of this statement.
    std::ofstream(plainFile) << "not a terminal";

    CDvxRs232Hndl handle;
    CRs232DeviceInfo record(fits.string());
    EXPECT_TRUE(handle.OpenDevice(&record));
    ASSERT_TRUE(handle.CloseDevice());
    record.SetName(tooLong.string());
    EXPECT_FALSE(handle.OpenDevice(&record));
    // The length of 12 counts 9 characters, the zero and 2 more. Without it the string would end
    // at the zero and the name would be a plain /dev/null.
    record.SetName(CStdStr(std::string("/dev/null\0/x", 12)));
    EXPECT_FALSE(handle.OpenDevice(&record));
    record.SetName(plainFile.string());
    EXPECT_FALSE(handle.OpenDevice(&record));
    EXPECT_FALSE(handle.OpenDevice(nullptr));
    EXPECT_FALSE(handle.IsOpen());
    // Removes the links themselves and does not follow them, so the pseudo-terminal stays
    // untouched.
    std::filesystem::remove_all(base);
}

class DvxRs232HndlListing : public ::testing::Test
{
protected:
    // The names the listing holds that the test registered (the machine's own ports start with
    // "/dev/").
    static std::vector<CStdStr> Registered(const CRs232DeviceInfoList& list)
    {
        std::vector<CStdStr> names;
        for (const auto& record : list)
        {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The pseudo-terminal's path must not begin with this prefix, or the test's own
            // entry would be dropped too.
            if (record->GetName().rfind("/dev/tty", 0) != 0)
            {
                names.push_back(record->GetName());
            }
        }
        return names;
    }

    CTemporarySettingsRoot m_root;
};

TEST_F(DvxRs232HndlListing, RegisteredPortsJoinTheListOnceInByteOrder)
{
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
    ASSERT_NE(key, nullptr);
    const auto text = [](const std::string& value) { return value + '\0'; };
    ASSERT_TRUE(key->WriteValue("\\Device\\Serial2", CSettingsKey::kTypeString, text("COM2")));
    ASSERT_TRUE(key->WriteValue("\\Device\\Serial10", CSettingsKey::kTypeString, text("COM10")));
    ASSERT_TRUE(key->WriteValue("\\Device\\Serial1", CSettingsKey::kTypeString, text("COM1")));
    ASSERT_TRUE(key->WriteValue("\\Device\\Pty", CSettingsKey::kTypeString, text(pty.GetSlavePath())));
    // The same path under a second value name must still give a single entry in the listing.
    ASSERT_TRUE(key->WriteValue("\\Device\\PtyAgain", CSettingsKey::kTypeString, text(pty.GetSlavePath())));
    // Entries that name no port: empty data, data beyond the value buffer, a number.
    ASSERT_TRUE(key->WriteValue("Empty", CSettingsKey::kTypeString, std::string(1, '\0')));
    ASSERT_TRUE(key->WriteValue("Huge", CSettingsKey::kTypeString, std::string(300, 'x')));
    // The first byte is the letter A, so a listing that ignored the value's type would show a port
    // named A.
    ASSERT_TRUE(key->WriteValue("Number", CSettingsKey::kTypeDword, std::string("\x41\0\0\0", 4)));

    CDvxRs232Hndl handle;
    CRs232DeviceInfoList list;
    ASSERT_TRUE(handle.GetDeviceInfos(list));
    // Byte order, not number order: the slash (0x2F) sorts before C (0x43), COM1 before the longer
    // COM10, and COM10 before COM2 because 1 is less than 2.
    const std::vector<CStdStr> expected = {pty.GetSlavePath(), "COM1", "COM10", "COM2"};
    EXPECT_EQ(Registered(list), expected);
    for (const auto& record : list)
    {
        EXPECT_EQ(GetClassNameFromTypeChain(record.get()), "CRs232DeviceInfo");
    }
}

TEST_F(DvxRs232HndlListing, WithoutTheKeyOnlyTheMachinePortsAreListed)
{
    CDvxRs232Hndl handle;
    CRs232DeviceInfoList list;
    EXPECT_TRUE(handle.GetDeviceInfos(list));
    EXPECT_TRUE(Registered(list).empty());
    // The loop may run zero times: a machine without serial ports passes as well.
    for (const auto& record : list)
    {
        EXPECT_TRUE(std::filesystem::exists(record->GetName().c_str())) << record->GetName();
    }
}
}
