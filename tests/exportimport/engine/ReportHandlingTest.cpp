/*
 * Fills a report with errors, conversions, remarks and direct addresses and compares its XML, text
 * and HTML renderings with complete expected documents. Records go to the network that is current
 * when they are added, where they are sorted or merged; the renderings are made from these
 * networks and the header. A fixed clock makes the date line repeatable. Where xmllint and
 * xsltproc are installed, they serve as a second judge of the XML and the HTML. The last tests
 * check what is shown to the user and how unusual characters come through.
 */
#include "exportimport/engine/ParameterExportImportReportHandling.h"

#include "core/platform/MemFile.h"
#include "core/platform/MessageService.h"
#include "core/xml/XslTransformer.h"
#include "exportimport/engine/ParameterExportImportDeviceError.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ReportStylesheetResource.h"
#include "tests/core/platform/RecordingDialogService.h"
#include "support/XmlLint.h"
#include "support/XsltValues.h"
#include "tests/exportimport/engine/ReportTools.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{
// The line that frames a heading in the plain text: 117 stars and the line end that the text
// report uses.
const std::string kStars = std::string(117, '*') + "\r\n";

// The column labels of the object error and conversion sections.
const std::string kErrorLabels = "\t\t\t<Label element=\"Index\">Index</Label>\n"
                                 "\t\t\t<Label element=\"SubIndex\">Sub</Label>\n"
                                 "\t\t\t<Label element=\"ParameterName\">Parameter Name</Label>\n"
                                 "\t\t\t<Label element=\"Value\">Value</Label>\n"
                                 "\t\t\t<Label element=\"ErrorCode\">Error Code</Label>\n"
                                 "\t\t\t<Label element=\"ErrorDescription\">Error Description</Label>\n";
const std::string kConversionLabels = "\t\t\t<Label element=\"Index\">Index</Label>\n"
                                      "\t\t\t<Label element=\"SubIndex\">Sub</Label>\n"
                                      "\t\t\t<Label element=\"ParameterName\">Parameter Name</Label>\n"
                                      "\t\t\t<Label element=\"Version\">Software Version</Label>\n"
                                      "\t\t\t<Label element=\"OldVersion\">Old Version</Label>\n"
                                      "\t\t\t<Label element=\"NewVersion\">New Version</Label>\n"
                                      "\t\t\t<Label element=\"OldValue\">Old Value</Label>\n"
                                      "\t\t\t<Label element=\"NewValue\">New Value</Label>\n";

// Stands in for the clock. tm_mon counts from 0 and tm_year from 1900, so 11 is printed as 12 and
// 126 as 2026. Hour 9 and minute 5 have one digit each, so the expected "09:05" also checks the
// leading zeros.
std::tm FixedTime()
{
    std::tm time{};
    time.tm_mday = 17;
    time.tm_mon = 11;
    time.tm_year = 126;
    time.tm_hour = 9;
    time.tm_min = 5;
    return time;
}

// The part of a record that identifies its object. The name points into the record's own string,
// so an SObject must not be used after its record is gone.
struct SObject
{
    uint16_t index;
    uint8_t subIndex;
    const char* name;
};

// Works for object errors and conversions alike, as both have these three fields, and keeps the
// order of the list so that tests can check the sorting.
template <typename Record>
std::vector<SObject> Objects(const std::vector<std::unique_ptr<Record>>& records)
{
    std::vector<SObject> objects;
    for (const auto& record : records)
    {
        objects.push_back({record->index, record->subIndex, record->parameterName.c_str()});
    }
    return objects;
}

// Turns the name into a string before comparing; comparing two char pointers would compare
// addresses and not texts.
MATCHER_P3(IsObject, index, subIndex, name, "")
{
    return arg.index == index && arg.subIndex == subIndex && std::string(arg.name) == name;
}

class ReportHandlingTest : public ::testing::Test
{
protected:
    // The time source has to be in place before a report is written, or the date in it would
    // change from run to run.
    ReportHandlingTest() { m_report.SetTimeSource(FixedTime); }

    CParameterExportImportNetwork& OnlyNetwork()
    {
        // A failed count is noted and the function goes on: the ASSERT macros return without a
        // value and cannot be used in a function that returns a reference.
        EXPECT_EQ(m_report.GetNetworks().size(), 1u);
        return *m_report.GetNetworks().front();
    }

    // A download report with every kind of record: a main network with errors of both kinds, a
    // chain of conversions and one that returned to its value; a network behind a gateway with
    // records that lack numbers, remarks and a direct address; a network of remarks only.
    void FillReport()
    {
        m_report.SetReportHeader("/data/drive.dcf", "BREL 70/10 on USB0", "Parameter Download Report");
        // The first argument sorts the error into a section: 1 is writing to the device, 2 reading
        // from the device and 4 reading from the file. The entries arrive unsorted, 0x2000 before
        // 0x1000, to show that the output is in order.
        m_report.AddObjectError(1, 0x2000, 1, "Max Speed", "1200", 0x06090030, "Value range exceeded");
        m_report.AddObjectError(2, 0x1000, 2, "Device Type", "", 0x06020000, "Object does not exist");
        // A name made of markup: the XML and the HTML have to escape it, while the plain text
        // shows it as it is.
        m_report.AddObjectError(1, 0x1000, 1, "<script>alert(1)</script>", "7", 0x08000020, "Cannot store");
        m_report.SetNetworkVersions(0x2101, 0x2110);
        // Object 0x3001 goes from 10 over 12 to 15 and ends as one record from 10 to 15. Object
        // 0x3002 goes from 10 over 12 back to 10, so no record of it is left in any rendering.
        m_report.AddObjectConversion(0x3001, 0, "Current Limit", 0x2101, 0x2105, "10", "12");
        m_report.AddObjectConversion(0x3002, 0, "Gain", 0x2101, 0x2105, "10", "12");
        m_report.AddObjectConversion(0x3001, 0, "Current Limit", 0x2105, 0x2110, "12", "15");
        m_report.AddObjectConversion(0x3002, 0, "Gain", 0x2105, 0x2110, "12", "10");
        // From here on the records go to this network; those above went to the one without a name.
        // The ampersand checks the escaping of names.
        m_report.SetCurrentNetwork("Axis & Co");
        // The new version is 0 here. The XML still prints it for the section, as 0x0000, while the
        // plain text leaves the version range out of the heading.
        m_report.SetNetworkVersions(0xABCD, 0);
        m_report.AddObjectConversion(0x3000, 5, "Mode", 0xABCD, 0xFFFF, "1", "2");
        // The highest value of index, subindex and error code marks a missing number: the XML
        // writes empty elements for them instead of 0xFFFF, 0xFF and 0xFFFFFFFF. The new version
        // 0xFFFF in the conversion above is treated the same way.
        m_report.AddObjectError(4, 0xFFFF, 0xFF, "", "", 0xFFFFFFFF, "File holds no value");
        CParameterExportImportNetwork* network = nullptr;
        m_report.GetCurrentNetwork(&network);
        network->AddRemark("Mode set to default");
        // The old direct address is empty on purpose: its column has to stay, so that the new
        // address does not slip into the wrong place.
        network->AddDirectAddressConversion("Input 1", 0x6000, 1, "", "Input 1", 0x6000, 2, "%IX2.0");
        // A network that holds nothing but a remark is left out of the documents, so its name is
        // in none of the expected texts.
        m_report.SetCurrentNetwork("Remarks only");
        m_report.GetCurrentNetwork(&network);
        network->AddRemark("Nothing converted");
    }

    CParameterExportImportReportHandling m_report;
};

// Index decides first and subindex second: 0x0FFF with subindex 0xFF comes before 0x1000 with 1.
// Entries b and d name the same object and stay in the order they came, although they are errors
// of different kinds.
TEST_F(ReportHandlingTest, ObjectErrorsSortByIndexAndSubindexKeepingArrivalOrder)
{
    m_report.AddObjectError(1, 0x2000, 1, "a", "", 0, "");
    m_report.AddObjectError(1, 0x1000, 2, "b", "", 0, "");
    m_report.AddObjectError(1, 0x1000, 1, "c", "", 0, "");
    m_report.AddObjectError(2, 0x1000, 2, "d", "", 0, "");
    m_report.AddObjectError(1, 0x0FFF, 0xFF, "e", "", 0, "");
    EXPECT_THAT(Objects(OnlyNetwork().GetObjectErrors()),
                ::testing::ElementsAre(IsObject(0x0FFF, 0xFF, "e"), IsObject(0x1000, 1, "c"), IsObject(0x1000, 2, "b"),
                                       IsObject(0x1000, 2, "d"), IsObject(0x2000, 1, "a")));
}

// A conversion that continues an earlier one of the same object extends that record instead of
// adding another. The merged record keeps the name, old version and old value of the first step
// and takes the new version and new value from the last. If the value is back where it began, the
// record goes away.
TEST_F(ReportHandlingTest, ConversionChainsMergeIntoOneRecordOrVanish)
{
    m_report.AddObjectConversion(0x3001, 0, "Limit", 0x2101, 0x2105, "10", "12");
    m_report.AddObjectConversion(0x3002, 0, "Gain", 0x2101, 0x2105, "10", "12");
    m_report.AddObjectConversion(0x3000, 1, "Mode", 0x2101, 0x2105, "1", "2");
    m_report.AddObjectConversion(0x3001, 0, "Other name", 0x2105, 0x2110, "12", "15");
    m_report.AddObjectConversion(0x3002, 0, "Gain", 0x2105, 0x2110, "12", "10");
    // A reference to the network's own list, so the size checked at the end of the test includes
    // the conversion added after this point.
    const auto& conversions = OnlyNetwork().GetObjectConversions();
    ASSERT_THAT(Objects(conversions), ::testing::ElementsAre(IsObject(0x3000, 1, "Mode"), IsObject(0x3001, 0, "Limit")));
    EXPECT_EQ(conversions[1]->oldVersion, 0x2101);
    EXPECT_EQ(conversions[1]->newVersion, 0x2110);
    EXPECT_EQ(conversions[1]->oldValue, "10");
    EXPECT_EQ(conversions[1]->newValue, "15");
    // Equal values mean equal bytes: "10" and "10 " differ.
    m_report.AddObjectConversion(0x3001, 0, "Limit", 0x2110, 0x2120, "15", "10 ");
    EXPECT_EQ(conversions.size(), 2u);
}

// The file error and the device error have one place each: a later entry is refused and the first
// stays. Reset empties both places and the networks, but keeps the header and the name of the
// current network.
TEST_F(ReportHandlingTest, FirstFileAndDeviceErrorWinAndResetKeepsTheHeader)
{
    EXPECT_EQ(m_report.AddFileError(1, "a.dcf", "Failed Opening File"), 1);
    EXPECT_EQ(m_report.AddFileError(2, "b.dcf", "Failed Creating File"), 0);
    EXPECT_TRUE(m_report.AddDeviceError(2, "No answer"));
    EXPECT_FALSE(m_report.AddDeviceError(1, "Later"));
    EXPECT_EQ(m_report.GetFileError()->GetFileName(), "a.dcf");
    EXPECT_EQ(m_report.GetDeviceError()->GetKind(), 2);
    CStdStr title;
    EXPECT_TRUE(m_report.GetDeviceError()->GetTitle(&title));
    EXPECT_EQ(title, "Error Restoring Parameters");
    // For a kind without a title the call fails and also clears the text, so the title of the call
    // before does not remain in it.
    EXPECT_FALSE(CParameterExportImportDeviceError(3).GetTitle(&title));
    EXPECT_EQ(title, "");

    m_report.SetReportHeader("f", "d", "T");
    m_report.SetCurrentNetwork("Net");
    m_report.AddObjectError(1, 1, 1, "x", "", 0, "");
    EXPECT_TRUE(m_report.Reset());
    EXPECT_EQ(m_report.GetFileError(), nullptr);
    EXPECT_EQ(m_report.GetDeviceError(), nullptr);
    EXPECT_TRUE(m_report.GetNetworks().empty());
    CStdStr xml;
    ASSERT_TRUE(m_report.WriteXmlReport(&xml));
    // With no networks and no errors the document consists of the header alone, still written from
    // the values set before the reset. An additional empty line ends it.
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<ParameterExportImportReport>\n"
                   "\t<ReportHeader>\n"
                   "\t\t<Title>T</Title>\n"
                   "\t\t<Date>\n\t\t\t<Label>Date</Label>\n\t\t\t<Value>17.12.2026 09:05</Value>\n\t\t</Date>\n"
                   "\t\t<File>\n\t\t\t<Label>File</Label>\n\t\t\t<Value>f</Value>\n\t\t</File>\n"
                   "\t\t<Device>\n\t\t\t<Label>Device</Label>\n\t\t\t<Value>d</Value>\n\t\t</Device>\n"
                   "\t</ReportHeader>\n"
                   "</ParameterExportImportReport>\n\n");
    // Entries after the reset go to the network of the name still current.
    m_report.AddObjectError(1, 1, 1, "x", "", 0, "");
    EXPECT_EQ(OnlyNetwork().GetName(), "Net");
}

TEST_F(ReportHandlingTest, XmlDocument)
{
    FillReport();
    CStdStr xml;
    ASSERT_TRUE(m_report.WriteXmlReport(&xml));
    // Compared byte for byte, so order, indentation and number formats all count. In a network the
    // write errors come first, then read errors, conversions and direct addresses. The versions of
    // a section have lower case digits, 0xabcd, those of a record upper case, 0xABCD.
    EXPECT_EQ(xml, std::string()
        + "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<ParameterExportImportReport>\n"
        "\t<ReportHeader>\n"
        "\t\t<Title>Parameter Download Report</Title>\n"
        "\t\t<Date>\n"
        "\t\t\t<Label>Date</Label>\n"
        "\t\t\t<Value>17.12.2026 09:05</Value>\n"
        "\t\t</Date>\n"
        "\t\t<File>\n"
        "\t\t\t<Label>File</Label>\n"
        "\t\t\t<Value>/data/drive.dcf</Value>\n"
        "\t\t</File>\n"
        "\t\t<Device>\n"
        "\t\t\t<Label>Device</Label>\n"
        "\t\t\t<Value>BREL 70/10 on USB0</Value>\n"
        "\t\t</Device>\n"
        "\t</ReportHeader>\n"
        "\t<Network>\n"
        "\t\t<Name/>\n"
        "\t\t<WriteObjectErrorReport>\n"
        "\t\t\t<Title>Error Writing Values to Device</Title>\n"
        + kErrorLabels +
        "\t\t\t<ObjectError>\n"
        "\t\t\t\t<Index>0x1000</Index>\n"
        "\t\t\t\t<SubIndex>0x01</SubIndex>\n"
        "\t\t\t\t<ParameterName>&lt;script&gt;alert(1)&lt;/script&gt;</ParameterName>\n"
        "\t\t\t\t<Value>7</Value>\n"
        "\t\t\t\t<ErrorCode>0x08000020</ErrorCode>\n"
        "\t\t\t\t<ErrorDescription>Cannot store</ErrorDescription>\n"
        "\t\t\t</ObjectError>\n"
        "\t\t\t<ObjectError>\n"
        "\t\t\t\t<Index>0x2000</Index>\n"
        "\t\t\t\t<SubIndex>0x01</SubIndex>\n"
        "\t\t\t\t<ParameterName>Max Speed</ParameterName>\n"
        "\t\t\t\t<Value>1200</Value>\n"
        "\t\t\t\t<ErrorCode>0x06090030</ErrorCode>\n"
        "\t\t\t\t<ErrorDescription>Value range exceeded</ErrorDescription>\n"
        "\t\t\t</ObjectError>\n"
        "\t\t</WriteObjectErrorReport>\n"
        "\t\t<ReadObjectErrorReport>\n"
        "\t\t\t<Title>Error Reading Values from Device</Title>\n"
        + kErrorLabels +
        "\t\t\t<ObjectError>\n"
        "\t\t\t\t<Index>0x1000</Index>\n"
        "\t\t\t\t<SubIndex>0x02</SubIndex>\n"
        "\t\t\t\t<ParameterName>Device Type</ParameterName>\n"
        "\t\t\t\t<Value/>\n"
        "\t\t\t\t<ErrorCode>0x06020000</ErrorCode>\n"
        "\t\t\t\t<ErrorDescription>Object does not exist</ErrorDescription>\n"
        "\t\t\t</ObjectError>\n"
        "\t\t</ReadObjectErrorReport>\n"
        "\t\t<ObjectConversionReport>\n"
        "\t\t\t<Title>Parameter Values Converted</Title>\n"
        + kConversionLabels +
        "\t\t\t<OldVersion>0x2101</OldVersion>\n"
        "\t\t\t<NewVersion>0x2110</NewVersion>\n"
        "\t\t\t<ObjectConversion>\n"
        "\t\t\t\t<Index>0x3001</Index>\n"
        "\t\t\t\t<SubIndex>0x00</SubIndex>\n"
        "\t\t\t\t<ParameterName>Current Limit</ParameterName>\n"
        "\t\t\t\t<OldVersion>0x2101</OldVersion>\n"
        "\t\t\t\t<NewVersion>0x2110</NewVersion>\n"
        "\t\t\t\t<OldValue>10</OldValue>\n"
        "\t\t\t\t<NewValue>15</NewValue>\n"
        "\t\t\t</ObjectConversion>\n"
        "\t\t</ObjectConversionReport>\n"
        "\t</Network>\n"
        "\t<Network>\n"
        "\t\t<Name>Axis &amp; Co</Name>\n"
        "\t\t<ReadObjectErrorReport>\n"
        "\t\t\t<Title>Error Reading Values from File</Title>\n"
        + kErrorLabels +
        "\t\t\t<ObjectError>\n"
        "\t\t\t\t<Index/>\n"
        "\t\t\t\t<SubIndex/>\n"
        "\t\t\t\t<ParameterName/>\n"
        "\t\t\t\t<Value/>\n"
        "\t\t\t\t<ErrorCode/>\n"
        "\t\t\t\t<ErrorDescription>File holds no value</ErrorDescription>\n"
        "\t\t\t</ObjectError>\n"
        "\t\t</ReadObjectErrorReport>\n"
        "\t\t<ObjectConversionReport>\n"
        "\t\t\t<Title>Parameter Values Converted</Title>\n"
        + kConversionLabels +
        "\t\t\t<OldVersion>0xabcd</OldVersion>\n"
        "\t\t\t<NewVersion>0x0000</NewVersion>\n"
        "\t\t\t<ObjectConversion>\n"
        "\t\t\t\t<Index>0x3000</Index>\n"
        "\t\t\t\t<SubIndex>0x05</SubIndex>\n"
        "\t\t\t\t<ParameterName>Mode</ParameterName>\n"
        "\t\t\t\t<OldVersion>0xABCD</OldVersion>\n"
        "\t\t\t\t<NewVersion/>\n"
        "\t\t\t\t<OldValue>1</OldValue>\n"
        "\t\t\t\t<NewValue>2</NewValue>\n"
        "\t\t\t</ObjectConversion>\n"
        "\t\t\t<RemarkTitle>Remarks:</RemarkTitle>\n"
        "\t\t\t<ObjectConversionRemark>\n"
        "\t\t\t\t<Remark>Mode set to default</Remark>\n"
        "\t\t\t</ObjectConversionRemark>\n"
        "\t\t</ObjectConversionReport>\n"
        "\t\t<DirectAddressConversionReport>\n"
        "\t\t\t<Title>Direct Addresses Converted</Title>\n"
        "\t\t\t<Label element=\"Version\">Software Version</Label>\n"
        "\t\t\t<Label element=\"OldName\">Old Process Object</Label>\n"
        "\t\t\t<Label element=\"NewName\">New Process Object</Label>\n"
        "\t\t\t<Label element=\"OldAddress\">Old Direct Address</Label>\n"
        "\t\t\t<Label element=\"NewAddress\">New Direct Address</Label>\n"
        "\t\t\t<OldVersion>0xabcd</OldVersion>\n"
        "\t\t\t<NewVersion>0x0000</NewVersion>\n"
        "\t\t\t<DirectAddressConversion>\n"
        "\t\t\t\t<OldName>Input 1</OldName>\n"
        "\t\t\t\t<OldAddress/>\n"
        "\t\t\t\t<NewName>Input 1</NewName>\n"
        "\t\t\t\t<NewAddress>%IX2.0</NewAddress>\n"
        "\t\t\t</DirectAddressConversion>\n"
        "\t\t</DirectAddressConversionReport>\n"
        "\t</Network>\n"
        "</ParameterExportImportReport>\n"
        "\n");
    // The exact comparison above has already run by now; without the tool just the check by an
    // independent parser is missing.
    if (!xmltest::HaveXmlLint())
    {
        GTEST_SKIP() << "xmllint is not installed";
    }
    EXPECT_EQ(xmltest::RunXmlLint(xml), 0);
}

// The text puts the conversions before the errors, unlike the XML, and ends each cell with a tab
// and each line with CR LF. The network without a name gets no heading of its own. The file error
// has nothing but a description, so its table shrinks to that column, and the conversion to
// version 0xFFFF has no "New Version" column. The direct addresses keep all four columns, with two
// tabs in a row for the empty one.
TEST_F(ReportHandlingTest, PlainText)
{
    FillReport();
    CStdStr text;
    ASSERT_TRUE(m_report.WriteTextReport(&text));
    EXPECT_EQ(text, std::string()
        + kStars +
        "Parameter Download Report\r\n"
        "Date: 17.12.2026 09:05\r\n"
        "File: /data/drive.dcf\r\n"
        "Device: BREL 70/10 on USB0\r\n"
        + kStars +
        "\r\n"
        "Parameter Values Converted (Software Version 0x2101 to 0x2110)\r\n"
        "\r\n"
        "Index\tSub\tParameter Name\tOld Version\tNew Version\tOld Value\tNew Value\t\r\n"
        "0x3001\t0x00\tCurrent Limit\t0x2101\t0x2110\t10\t15\t\r\n"
        "\r\n"
        "\r\n"
        "Error Writing Values to Device\r\n"
        "\r\n"
        "Index\tSub\tParameter Name\tValue\tError Code\tError Description\t\r\n"
        "0x1000\t0x01\t<script>alert(1)</script>\t7\t0x08000020\tCannot store\t\r\n"
        "0x2000\t0x01\tMax Speed\t1200\t0x06090030\tValue range exceeded\t\r\n"
        "\r\n"
        "\r\n"
        "Error Reading Values from Device\r\n"
        "\r\n"
        "Index\tSub\tParameter Name\tError Code\tError Description\t\r\n"
        "0x1000\t0x02\tDevice Type\t0x06020000\tObject does not exist\t\r\n"
        "\r\n"
        "\r\n"
        + kStars +
        "Axis & Co\r\n"
        + kStars +
        "\r\n"
        "Parameter Values Converted\r\n"
        "\r\n"
        "Index\tSub\tParameter Name\tOld Version\tOld Value\tNew Value\t\r\n"
        "0x3000\t0x05\tMode\t0xABCD\t1\t2\t\r\n"
        "Remarks:\r\n"
        "Mode set to default\r\n"
        "\r\n"
        "\r\n"
        "Error Reading Values from File\r\n"
        "\r\n"
        "Error Description\t\r\n"
        "File holds no value\t\r\n"
        "\r\n"
        "\r\n"
        "Direct Addresses Converted\r\n"
        "\r\n"
        "Old Parameter Name\tOld Direct Address\tNew Parameter Name\tNew Direct Address\t\r\n"
        "Input 1\t\tInput 1\t%IX2.0\t\r\n"
        "\r\n"
        "\r\n");
}
}

TEST_F(ReportHandlingTest, HtmlIsWhatXsltprocMakesOfTheDocumentAndEscapesTexts)
{
    FillReport();
    CStdStr html;
    CStdStr xml;
    ASSERT_TRUE(m_report.WriteHtmlReport(&html));
    ASSERT_TRUE(m_report.WriteXmlReport(&xml));
    // The markup in the parameter name has to arrive escaped. The next check looks at the whole
    // page, so the stylesheet may not bring a script element of its own either.
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("<h2>Axis &amp; Co</h2>"), std::string::npos);
    // The direct addresses in their columns' order, the empty old address in its own cell.
    EXPECT_NE(html.find("<td class=\"OldName\">Input 1</td>\n<td class=\"OldAddress\"></td>\n"
                        "<td class=\"NewName\">Input 1</td>\n<td class=\"NewAddress\">%IX2.0</td>"),
              std::string::npos);
    // Read errors have no Value column, write errors have theirs.
    EXPECT_NE(html.find("<th class=\"Value\">Value</th>"), std::string::npos);
    // Follows the header cells of the read errors from the section title on: after "Parameter
    // Name" comes "Error Code", with no Value cell between them.
    EXPECT_NE(html.find("Error Reading Values from Device</p>\n<table class=\"records\">\n<tr>\n"
                        "<th class=\"Index\">Index</th>\n<th class=\"SubIndex\">Sub</th>\n"
                        "<th class=\"ParameterName\">Parameter Name</th>\n<th class=\"ErrorCode\">"),
              std::string::npos);
    if (!reporttest::HaveTool(reporttest::kXsltProc) || !reporttest::HaveTool(xmltest::kXmlLint))
    {
        GTEST_SKIP() << "xsltproc or xmllint is not installed";
    }
    const CTemporaryFolder folder;
    // The reference is made from the same stylesheet and the same XML as the page under test, so a
    // difference can come only from the transformation itself. The option --nonet keeps the tools
    // from loading anything over the network.
    const std::string stylesheet = folder.WriteFile("report.xsl", std::string(CReportStylesheetResource::GetText()));
    const std::string document = folder.WriteFile("report.xml", xml);
    ASSERT_EQ(RunTool({reporttest::kXsltProc, "--nonet", stylesheet, document}, folder.PathOf("reference.html")), 0);
    EXPECT_EQ(html, folder.ReadFile("reference.html"));
    folder.WriteFile("report.html", html);
    // xmllint answers 0 also for HTML it complains of: no complaint is the check.
    EXPECT_EQ(RunTool({xmltest::kXmlLint, "--html", "--noout", "--nonet", folder.PathOf("report.html")},
                                  folder.PathOf("lint.txt"), folder.PathOf("complaints.txt")),
              0);
    EXPECT_EQ(folder.ReadFile("complaints.txt"), "");
    // The counter-check: an end tag that closes nothing has to draw a complaint. Without it, an
    // empty complaints file could also mean that the messages went elsewhere.
    folder.WriteFile("broken.html", "<html><body><p>a</b></body></html>");
    RunTool({xmltest::kXmlLint, "--html", "--noout", "--nonet", folder.PathOf("broken.html")},
                        folder.PathOf("lint.txt"), folder.PathOf("complaints.txt"));
    EXPECT_NE(folder.ReadFile("complaints.txt"), "");
}

// A report with a file error and no networks. The empty file and device of the header leave no
// "File:" and "Device:" lines, and error kind 1 gives the words "Error Loading File" before the
// description.
TEST_F(ReportHandlingTest, PlainTextOfAFileErrorAlone)
{
    m_report.SetReportHeader("", "", "Parameter Upload Report");
    m_report.AddFileError(1, "/data/drive.dcf", "Failed Parsing File");
    CStdStr text;
    ASSERT_TRUE(m_report.WriteTextReport(&text));
    EXPECT_EQ(text, kStars + "Parameter Upload Report\r\nDate: 17.12.2026 09:05\r\n" + kStars +
                        "\r\nError Loading File: Failed Parsing File\r\n\r\n\r\n");
}

// Records what the report shows, in place of the user interface's viewers and message boxes.
class CRecordingViewer : public CRecordingDialogService, public CMessageService
{
public:
    // Puts itself in as the message service and remembers the one before, which the destructor
    // puts back. Objects of this class that overlap must therefore go in the reverse order of
    // their creation.
    CRecordingViewer() : m_previousMessages(SetMessageService(this)) {}
    ~CRecordingViewer() override { SetMessageService(m_previousMessages); }

    // Notes the request and then lets the base class answer it, so the report gets the reply the
    // recording service is set up to give.
    int ShowText(const STextViewRequest& request) override
    {
        Record("text " + request.caption, request.text);
        return CRecordingDialogService::ShowText(request);
    }
    int ShowHtml(const SHtmlViewRequest& request) override
    {
        // Size and caption go into the entry, for example "html 800x500 Report"; the page itself
        // is kept apart in m_content.
        Record("html " + std::to_string(request.width) + "x" + std::to_string(request.height) + " " + request.caption,
               request.html);
        return CRecordingDialogService::ShowHtml(request);
    }
    int Show(const SMessage& message) override
    {
        // Message boxes go into the same list as the viewers, so an unexpected one breaks a test
        // that compares the whole list.
        m_shown.push_back("message " + std::to_string(message.kind) + " " + message.mainText + "|" +
                          message.detailText + message.noteText + message.questionText + message.title);
        return 1;
    }

    std::vector<std::string> m_shown;
    // The content of the last text or page shown; each one replaces the one before, and message
    // boxes leave it alone.
    std::string m_content;

private:
    void Record(const std::string& what, const std::string& content)
    {
        m_shown.push_back(what);
        m_content = content;
    }

    CMessageService* m_previousMessages;
};

TEST_F(ReportHandlingTest, ShowReportShowsARenderingOnlyWhenThereIsSomethingToShow)
{
    CRecordingViewer viewer;
    m_report.SetCurrentNetwork("Remarks only");
    CParameterExportImportNetwork* network = nullptr;
    m_report.GetCurrentNetwork(&network);
    network->AddRemark("Nothing converted");
    // A remark alone is not worth showing: neither a viewer nor a message box may open.
    m_report.ShowReport();
    EXPECT_TRUE(viewer.m_shown.empty());

    m_report.AddDeviceError(1, "No answer");
    m_report.ShowReport();
    CStdStr text;
    ASSERT_TRUE(m_report.WriteTextReport(&text));
    // No rendering kind has been set so far, so this also fixes plain text as the default.
    EXPECT_EQ(viewer.m_content, text);

    m_report.SetRenderingKind(CParameterExportImportReportHandling::kRenderingHtml);
    m_report.ShowReport();
    CStdStr html;
    ASSERT_TRUE(m_report.WriteHtmlReport(&html));
    EXPECT_EQ(viewer.m_content, html);
    CMemFile built;
    // BuildReport follows the chosen rendering kind, so the file holds the same HTML that the
    // viewer was given.
    ASSERT_TRUE(m_report.BuildReport(&built));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(built.GetData()), built.GetLength()), html);

    // A text that is no XML character reaches the renderer as its escape: the HTML is still shown.
    m_report.AddObjectError(1, 0x2000, 0, "Bad \x01 name", "", 0, "");
    m_report.ShowReport();
    ASSERT_TRUE(m_report.WriteHtmlReport(&html));
    EXPECT_NE(html.find("Bad \\x01 name"), std::string::npos);
    EXPECT_EQ(viewer.m_content, html);
    // The complete list of what was shown: one text and two pages. The first call added nothing,
    // and the name with the control character caused no message box in place of the page.
    EXPECT_THAT(viewer.m_shown,
                ::testing::ElementsAre("text Report", "html 800x500 Report", "html 800x500 Report"));
}

// Puts one difficult text into the report's free text fields and reads it back from the XML. An
// XML parser turns a plain carriage return into a line feed, so "a\r\nb\rc\td" comes back whole
// only if the writer escapes its carriage returns.
TEST_F(ReportHandlingTest, TextsFromDevicesAndErrorsStayWholeOrShowWhatXmlCannotCarry)
{
    // Each text of the report in turn: header, file error, device error, object error columns.
    const struct
    {
        const char* name;
        // The non-ASCII text is written as two literals because a hex escape takes in all hex
        // digits that follow: without the gap the letter e would become part of \x9F.
        std::string text;
        // What a reader of the XML gets back. It equals the input unless a byte has no place in
        // XML or is not valid UTF-8; such a byte appears as a visible escape, so 0x07 becomes the
        // four characters \x07.
        std::string shown;
    } cases[] = {
        {"line ends and tab", "a\r\nb\rc\td", "a\r\nb\rc\td"},
        {"markup", "<&>\"'", "<&>\"'"},
        {"non-ASCII", "Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e"},
        {"control character", "bell\x07", "bell\\x07"},
        {"byte that is not UTF-8", "caf\xE9", "caf\\xE9"},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        // Needed between the cases: the report keeps its first file and device error, so without
        // the reset the errors of the first case would stay in place for the later ones.
        m_report.Reset();
        m_report.SetReportHeader("f", item.text, "T");
        m_report.AddFileError(2, "a.xdc", item.text);
        m_report.AddDeviceError(1, item.text);
        m_report.SetCurrentNetwork(item.text);
        m_report.AddObjectError(1, 0x2000, 0, item.text, item.text, 0x06090030, item.text);
        CStdStr xml;
        ASSERT_TRUE(m_report.WriteXmlReport(&xml));
        CStdStr html;
        EXPECT_TRUE(m_report.WriteHtmlReport(&html));
        // Without the tools just the reading back is skipped; the loop goes on, so both renderings
        // are still made for each text.
        if (!xmltest::HaveXmlLint() || !xmltest::HaveXsltProc())
        {
            continue;
        }
        EXPECT_EQ(xmltest::RunXmlLint(xml), 0);
        const std::string paths[] = {"//Device/Value", "//FileErrorReport/Description",
                                     "//DeviceErrorReport/Description", "//Network/Name", "//ParameterName",
                                     "//ObjectError/Value", "//ErrorDescription"};
        for (const std::string& path : paths)
        {
            // Each path has to give exactly one value, so a text that was split, doubled or
            // missing fails here as well as a changed one.
            EXPECT_EQ(xmltest::XsltValues(xml, path), std::vector<std::string>{item.shown}) << path;
        }
    }
}
