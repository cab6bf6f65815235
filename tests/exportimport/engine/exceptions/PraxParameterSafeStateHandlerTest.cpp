// The Prax safe-state check: the enable parameter forced to 0 for the download and given back on
// Cancel, the digital-input check from the device's states and the file's functions and
// polarities, and the OK/Cancel loop of the question.
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/devices/PraxParameterDevice.h"
#include "exportimport/engine/exceptions/PraxParameterSafeStateHandler.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/ParameterEntries.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/exportimport/engine/exceptions/AnsweringMessageService.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr uint16_t kEnable = 0x4122;

class PraxSafeStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wrapper.SetCommunicationModel(&m_recorder);
        m_wrapper.SetHandle(0x40001);
        m_device.SetCommunication(&m_wrapper);
        m_device.SetReportHandling(&m_report);
        m_model.SetObject(0x3012, 0, {0x00});
        m_model.SetObject(0x2003, 1, {0x00});
        m_model.SetObject(kEnable, 2, LittleEndian(3, 2));
    }

    // The file: the enable parameter, input polarities (R) and input functions (F).
    void Fill(uint32_t polarities, uint32_t functions, const char* enable = "1")
    {
        CStdStr r;
        r.Format("%u", polarities);
        CStdStr f;
        f.Format("%u", functions);
        AddParameters(m_file,
                      {{kEnable, 2, "UINT", enable}, {0x4120, 0, "UDINT", r.c_str()}, {0x4121, 0, "UDINT", f.c_str()}});
    }

    CPraxParameterSafeStateHandler& Handler()
    {
        return *static_cast<CPraxParameterSafeStateHandler*>(m_device.GetSafeStateHandler());
    }

    uint64_t FileEnable()
    {
        uint64_t number = 0;
        m_file.FindEntryByIndex(kEnable, 2)->GetValue().GetUInt64(&number);
        return number;
    }

    CObjectDeviceModel m_model;
    CRecordingCommunicationModel m_recorder{m_model};
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    CPraxParameterDevice m_device;
    CParameterDictionary m_file;
};
} // namespace

// A = E and (P xor S): E from the function nibbles 1 to 3, P from bit 1 of the polarity nibbles,
// S the device's input states; the text names the highest input of A.
TEST_F(PraxSafeStateTest, DigitalInputCheck)
{
    struct SCase
    {
        uint8_t states;
        uint8_t status;
        uint32_t polarities;
        uint32_t functions;
        bool safe;
        const char* text;
    };
    const SCase cases[] = {
        {0x12, 0x00, 0x00000000, 0x00020010, false, "- Digital Input 5"}, // inputs 2 and 5 active and enabling
        {0x12, 0x02, 0x00000000, 0x00020010, true, ""},                   // the device is always safe
        {0x12, 0x00, 0x00000000, 0x00040050, true, ""},                   // functions 4 and 5 do not enable
        {0x02, 0x00, 0x00000020, 0x00000030, true, ""},                   // active low input 2 is active
        {0x00, 0x00, 0x00000020, 0x00000030, false, "- Digital Input 2"}, // ... and inactive
        {0x80, 0x00, 0x00000000, 0x10000000, false, "- Digital Input 8"},
        {0x01, 0x00, 0x00000001, 0x00000001, false, "- Digital Input 1"}, // only bit 1 of a polarity counts
    };
    for (const SCase& c : cases)
    {
        m_file.Clear();
        Fill(c.polarities, c.functions);
        m_model.SetObject(0x3012, 0, {c.states});
        m_model.SetObject(0x2003, 1, {c.status});
        m_recorder.TakeCommands();
        CStdStr text;
        EXPECT_EQ(Handler().CheckDigitalInputs(&m_file, text), c.safe ? 1 : 0) << c.text;
        EXPECT_EQ(text, c.text);
        std::vector<std::vector<uint8_t>> control;
        for (const SRecordedCommand& command : m_recorder.TakeCommands())
        {
            if (IsWriteCommand(command.id))
            {
                EXPECT_EQ(command.index, 0x2000);
                control.push_back(command.data);
            }
        }
        EXPECT_EQ(control, (std::vector<std::vector<uint8_t>>{{0}, {8}}));
    }

    // The device's states cannot be read: safe, and nothing is written.
    m_model.SetObject(0x3012, 0, {});
    m_model.LimitReads(0x3012, 0, 0);
    CStdStr text;
    EXPECT_TRUE(Handler().CheckDigitalInputs(&m_file, text));
    EXPECT_EQ(text, "");
}

// OK while the inputs are still unsafe asks again, with the text of the new check; once the user
// has set them OK goes on. The device keeps 0, the file its own value.
TEST_F(PraxSafeStateTest, OkAfterTheInputsWereSetGoesOn)
{
    Fill(0, 0x00020010, "1");
    m_model.SetObject(0x3012, 0, {0x12});
    CAnsweringService answers;
    answers.Answer(1, [this] { m_model.SetObject(0x3012, 0, {0x02}); });
    answers.Answer(1, [this] { m_model.SetObject(0x3012, 0, {0x00}); });
    int proceed = 1;

    EXPECT_TRUE(Handler().PrepareDownload(&m_file, proceed));
    EXPECT_EQ(proceed, 0);
    EXPECT_EQ(Handler().GetFileValue(), 1);
    EXPECT_EQ(Handler().GetDeviceValue(), 3);
    EXPECT_EQ(*m_model.FindObject(kEnable, 2), LittleEndian(0, 2));
    EXPECT_EQ(FileEnable(), 1u);
    const std::vector<SMessage> shown = answers.Shown();
    ASSERT_EQ(shown.size(), 2u);
    const SMessage& first = shown[0];
    EXPECT_EQ(first.kind, 1);
    EXPECT_EQ(first.mainText, "Actual status of digital inputs will force the controller to <Enable> state.");
    EXPECT_EQ(first.detailText, "- Digital Input 5");
    EXPECT_EQ(first.noteText, "Set digital inputs to ensure <Disable> state.");
    EXPECT_EQ(first.questionText, "");
    EXPECT_EQ(first.title, "Warning");
    EXPECT_EQ(shown[1].detailText, "- Digital Input 2");
}

// Cancel, and a question that no one could answer, give the device its value back and fail.
TEST_F(PraxSafeStateTest, CancelRestoresTheDevicesValue)
{
    for (const int answer : {2, 0})
    {
        m_file.Clear();
        Fill(0, 0x00000010, "1");
        m_model.SetObject(0x3012, 0, {0x02});
        m_model.SetObject(kEnable, 2, LittleEndian(3, 2));
        CAnsweringService answers;
        if (answer != 0)
        {
            answers.Answer(answer);
        }
        int proceed = 1;
        EXPECT_FALSE(Handler().PrepareDownload(&m_file, proceed)) << answer;
        EXPECT_EQ(proceed, 0);
        EXPECT_EQ(answers.Shown().size(), 1u);
        EXPECT_EQ(*m_model.FindObject(kEnable, 2), LittleEndian(3, 2));
        EXPECT_EQ(FileEnable(), 3u);
    }
}

TEST_F(PraxSafeStateTest, ForcingNeedsTheEnableParameter)
{
    int proceed = 1;
    AddParameters(m_file, {{0x4120, 0, "UDINT", "0"}});
    EXPECT_FALSE(Handler().ForceDisableState(&m_file, 0));
    EXPECT_FALSE(Handler().PrepareDownload(&m_file, proceed));
    EXPECT_FALSE(Handler().PrepareDownload(nullptr, proceed));
    CPraxParameterSafeStateHandler detached(nullptr);
    m_file.Clear();
    Fill(0, 0);
    EXPECT_FALSE(detached.ForceDisableState(&m_file, 0));
    // A safe file needs no question.
    CAnsweringService answers;
    EXPECT_TRUE(Handler().PrepareDownload(&m_file, proceed));
    EXPECT_TRUE(answers.Shown().empty());
}
