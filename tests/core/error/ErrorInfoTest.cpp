/*
 * Follows an error from the moment it is raised to the copies made of it. An error info holds two
 * optional parts, the error with its text and the producer that names where it arose. Setting an
 * error replaces the first part and also settles the second, which is either cloned from the
 * argument or removed. The error handling object keeps a producer as a stamp and puts a clone of
 * it into the errors it raises. Much of the checking is therefore about ownership: a later change
 * on one side may not show on the other.
 */
#include "core/archive/Archive.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace
{
// Init has to come first, because it empties the command name.
CErrorProducer MakeProducer(int layer, const char* name, const char* commandName = "")
{
    CErrorProducer producer;
    producer.Init(layer, name);
    producer.SetCommandName(commandName);
    return producer;
}

// A failed ASSERT leaves this helper only, not the test that called it; it is there to keep the
// lines below from using a null producer.
void ExpectProducer(const CErrorInfo& info, int layer, const char* name, const char* commandName)
{
    ASSERT_NE(info.GetProducer(), nullptr);
    EXPECT_EQ(info.GetProducer()->GetLayer(), layer);
    EXPECT_EQ(info.GetProducer()->GetProducerName(), name);
    EXPECT_EQ(info.GetProducer()->GetCommandName(), commandName);
}
}

TEST(ErrorInfo, StartsEmptyAndSetErrorStoresCodeWithItsText)
{
    CErrorInfo info;
    // An empty info and one holding error 0 both report code 0; the error pointer alone tells them
    // apart, as the next step shows.
    EXPECT_EQ(info.GetError(), nullptr);
    EXPECT_EQ(info.GetProducer(), nullptr);
    EXPECT_EQ(info.GetErrorCode(), 0u);

    info.SetError(0);
    ASSERT_NE(info.GetError(), nullptr);
    EXPECT_EQ(info.GetErrorCode(), 0u);
    EXPECT_EQ(info.GetError()->GetErrorText(), "");

    info.SetError(0x1000000B);
    EXPECT_EQ(info.GetErrorCode(), 0x1000000Bu);
    EXPECT_EQ(info.GetError()->GetErrorText(), "Timeout");

    // A code without a text is stored all the same; the register fallback is not applied here.
    info.SetError(0x10002310);
    EXPECT_EQ(info.GetErrorCode(), 0x10002310u);
    EXPECT_EQ(info.GetError()->GetErrorText(), "Unknown Error");
}

TEST(ErrorInfo, SettingAnErrorReplacesOrRemovesTheProducer)
{
    const CErrorProducer port = MakeProducer(1, "Port_USB", "USB WriteData");
    CErrorInfo info;
    info.SetErrorWithProducer(0x23000001, &port);
    EXPECT_EQ(info.GetError()->GetErrorText(), "USB write data error");
    ExpectProducer(info, 1, "Port_USB", "USB WriteData");
    // The stored producer has equal values but is another object.
    EXPECT_NE(info.GetProducer(), &port);

    // The stored producer is a clone: later changes of the original do not reach it.
    CErrorProducer changed = port;
    changed.Init(2, "ProtocolStackManager");
    info.SetErrorWithProducer(0x32000001, &changed);
    ExpectProducer(info, 2, "ProtocolStackManager", "");
    changed.SetCommandName("later");
    EXPECT_EQ(info.GetProducer()->GetCommandName(), "");

    // The error info's own producer may be given again.
    info.GetProducer()->SetCommandName("ReadObject");
    // The argument is the very object that the call replaces, so its values must be taken before
    // the old producer is released. Otherwise the names would be read from freed memory.
    info.SetErrorWithProducer(0x32000003, info.GetProducer());
    EXPECT_EQ(info.GetErrorCode(), 0x32000003u);
    ExpectProducer(info, 2, "ProtocolStackManager", "ReadObject");

    // A null producer is allowed and removes the stored one, so an error never keeps the origin of
    // the one before it.
    info.SetErrorWithProducer(0x10000001, nullptr);
    EXPECT_EQ(info.GetErrorCode(), 0x10000001u);
    EXPECT_EQ(info.GetProducer(), nullptr);

    info.SetErrorWithProducer(0x10000002, &port);
    // The plain setter drops the producer as well, here the port set one line earlier.
    info.SetError(0x10000003);
    EXPECT_EQ(info.GetError()->GetErrorText(), "Handle not valid");
    EXPECT_EQ(info.GetProducer(), nullptr);
}

TEST(ErrorInfo, AssignAndCopiesCloneBothParts)
{
    const CErrorProducer gateway = MakeProducer(3, "GatewayKora2ToZeltoSerialV2", "GetObject");
    CErrorInfo source;
    source.SetErrorWithProducer(0x06020000, &gateway);

    CErrorInfo target;
    target.SetError(0x10000001);
    target.Assign(source);
    EXPECT_EQ(target.GetErrorCode(), 0x06020000u);
    EXPECT_EQ(target.GetError()->GetErrorText(), "Object does not exist");
    ExpectProducer(target, 3, "GatewayKora2ToZeltoSerialV2", "GetObject");
    // Equal values are not enough: with shared pointers, a change in the source would show in the
    // target.
    EXPECT_NE(target.GetError(), source.GetError());
    EXPECT_NE(target.GetProducer(), source.GetProducer());

    // Assigning an info to itself must not clear the parts before they are copied.
    target.Assign(target);
    EXPECT_EQ(target.GetErrorCode(), 0x06020000u);
    ExpectProducer(target, 3, "GatewayKora2ToZeltoSerialV2", "GetObject");

    const CErrorInfo copy(source);
    const std::unique_ptr<CErrorInfo> heapCopy = CErrorInfo::CreateCopy(source);
    // This changes the source's code and also removes its producer, so a copy that shared either
    // part would fail the checks below.
    source.SetError(0x10000005);
    const CErrorInfo* const copies[] = {&copy, heapCopy.get()};
    for (const CErrorInfo* info : copies)
    {
        EXPECT_EQ(info->GetErrorCode(), 0x06020000u);
        ExpectProducer(*info, 3, "GatewayKora2ToZeltoSerialV2", "GetObject");
    }

    // A target that has both parts takes the source's values, and stays apart from the source.
    const CErrorProducer device = MakeProducer(2, "GatewayKora4ToZeltoSerialV2", "ReadObject");
    CErrorInfo other;
    other.SetErrorWithProducer(0x34000007, &device);
    target.Assign(other);
    // Changed after the assignment, to show that the target kept 0x34000007 and its producer.
    other.SetErrorWithProducer(0x10000005, &gateway);
    EXPECT_EQ(target.GetErrorCode(), 0x34000007u);
    ExpectProducer(target, 2, "GatewayKora4ToZeltoSerialV2", "ReadObject");
    EXPECT_NE(target.GetError()->GetErrorText(), other.GetError()->GetErrorText());

    // Assigning an empty error info clears both parts.
    target = CErrorInfo();
    EXPECT_EQ(target.GetError(), nullptr);
    EXPECT_EQ(target.GetProducer(), nullptr);

    // Only the parts the source has are copied.
    CErrorInfo withoutProducer;
    withoutProducer.SetError(0x1000000C);
    target.Assign(source);
    target.Assign(withoutProducer);
    EXPECT_EQ(target.GetErrorCode(), 0x1000000Cu);
    EXPECT_EQ(target.GetProducer(), nullptr);
}

// An error info that holds a producer only (as a stored one may) is not taken for an empty one,
// neither as source nor as target.
TEST(ErrorInfo, AssignCopiesAProducerWithoutError)
{
    CArchive storing;
    // Written by hand in the order Serialize reads: 0 for the absent error, then 1 for the
    // producer that follows. The setters used in these tests store an error each time, so this
    // state is reached through an archive.
    storing << int32_t(0) << int32_t(1);
    CErrorProducer stored = MakeProducer(2, "GatewayKora4ToZeltoSerialV2", "GetObject");
    stored.Serialize(storing);
    CArchive loading(storing.GetData());
    CErrorInfo producerOnly;
    producerOnly.Serialize(loading);
    ASSERT_EQ(producerOnly.GetError(), nullptr);

    CErrorInfo target;
    target.Assign(producerOnly);
    EXPECT_EQ(target.GetError(), nullptr);
    ExpectProducer(target, 2, "GatewayKora4ToZeltoSerialV2", "GetObject");
    target.Assign(CErrorInfo());
    EXPECT_EQ(target.GetProducer(), nullptr);
}

// The answer can't be had from the code's upper digits. 0x34000004 counts as a device's answer and
// its neighbour 0x34000003 does not; 0x0F00FFC1 does not either, though 0x0F00FFBF and 0x0F00FFC2
// do. A change of the rule should be tried against these pairs.
TEST(ErrorInfo, DeviceReportedErrorsAreTheDevicesAnswers)
{
    const struct
    {
        uint32_t code;
        bool deviceReported;
    } cases[] = {
        {0x06020000, true},  {0x05040000, true},  {0x0A000001, true},  {0x0F00FFBF, true},
        {0x0F00FFB7, true},  {0x0F00FFC2, true},  {0x0F010072, true},  {0x0FFFFFFF, true},
        {0x34000004, true},  {0x10000003, false}, {0x34000003, false}, {0x51000001, false},
        {0x0F00FFC1, false}, {0x00000000, false},
    };
    for (const auto& entry : cases)
    {
        CErrorInfo info;
        info.SetError(entry.code);
        EXPECT_EQ(info.IsDeviceReportedError(), entry.deviceReported) << std::hex << entry.code;
    }
    // Without an error there is nothing a device could have reported.
    EXPECT_FALSE(CErrorInfo().IsDeviceReportedError());
}

TEST(ErrorInfo, ProducerInitEmptiesTheCommandName)
{
    CErrorProducer producer;
    EXPECT_EQ(producer.GetLayer(), 0);
    EXPECT_EQ(producer.GetProducerName(), "");
    EXPECT_EQ(producer.GetCommandName(), "");

    // The object has a command name before Init is called again, so the empty name afterwards is
    // the work of Init.
    producer = MakeProducer(4, "DRIVE 3", "MoveToPosition");
    producer.Init(1, "GatewayRS232ToWin32");
    EXPECT_EQ(producer.GetLayer(), 1);
    EXPECT_EQ(producer.GetProducerName(), "GatewayRS232ToWin32");
    EXPECT_EQ(producer.GetCommandName(), "");

    // The producer cloned here is a temporary that is gone after this statement, so the clone must
    // hold its own texts.
    const std::unique_ptr<CErrorProducer> clone = MakeProducer(2, "HandleRegistrationMap_PS", "Open").Clone();
    EXPECT_EQ(clone->GetLayer(), 2);
    EXPECT_EQ(clone->GetProducerName(), "HandleRegistrationMap_PS");
    EXPECT_EQ(clone->GetCommandName(), "Open");
}

TEST(ErrorHandling, SetErrorStampsTheOwnersProducer)
{
    CErrorHandling handling;
    CErrorInfo info;
    // Without a target there is nowhere to store the error, and the call says so by returning
    // false.
    EXPECT_FALSE(handling.SetError(0x10000001, nullptr));

    // An owner that never stamped gives errors without a producer.
    const CErrorProducer earlier = MakeProducer(1, "Port_RS232");
    // The info arrives with a producer from an earlier error; raising a new one through an
    // unstamped owner must remove it, or the new error would name the wrong origin.
    info.SetErrorWithProducer(0x10000002, &earlier);
    EXPECT_TRUE(handling.SetError(0x20000004, &info));
    EXPECT_EQ(info.GetErrorCode(), 0x20000004u);
    EXPECT_EQ(info.GetError()->GetErrorText(), "Opening port error");
    EXPECT_EQ(info.GetProducer(), nullptr);

    const CErrorProducer stamp = MakeProducer(2, "ProtocolStackManager");
    handling.SetProducer(&stamp);
    EXPECT_TRUE(handling.SetError(0x34000007, &info));
    EXPECT_EQ(info.GetError()->GetErrorText(), "Serial data frame not received");
    ExpectProducer(info, 2, "ProtocolStackManager", "");
    EXPECT_NE(info.GetProducer(), handling.GetProducer());

    // The error carries a clone: a command naming itself in it leaves the stamp alone.
    info.GetProducer()->SetCommandName("GetObject");
    EXPECT_EQ(handling.GetProducer()->GetCommandName(), "");

    // Null takes the stamp away again, and the producer left in the info from the last error goes
    // with the next one.
    handling.SetProducer(nullptr);
    EXPECT_TRUE(handling.SetError(0x1000000B, &info));
    EXPECT_EQ(info.GetProducer(), nullptr);
}

// Four threads raise 500 errors each through one shared handling object. The stamp is set before
// they start, so only raising runs in parallel, not a change of the stamp.
TEST(ErrorHandlingConcurrency, OwnersRaiseErrorsFromSeveralThreads)
{
    CErrorHandling handling;
    const CErrorProducer stamp = MakeProducer(1, "InterfaceManager");
    handling.SetProducer(&stamp);

    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int index = 0; index < 4; ++index)
    {
        threads.emplace_back(
            [&handling, &failures, index]
            {
                for (int round = 0; round < 500; ++round)
                {
                    // Local to the round: the threads share the handling object but no error info.
                    CErrorInfo info;
                    handling.SetError(0x20000006, &info);
                    if (info.GetError()->GetErrorText() != "Port is not open" || info.GetProducer() == nullptr ||
                        info.GetProducer()->GetProducerName() != "InterfaceManager")
                    {
                        // Each thread counts in its own element, so no lock is needed, and the
                        // sums are read after the joins. An expectation inside the loop could
                        // report the same fault hundreds of times.
                        ++failures[index];
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
