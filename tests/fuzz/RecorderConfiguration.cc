// Fuzz target: a recorder configuration read from the XML of the input (its root element). What
// reads well writes a configuration that reads back with the same uniqueID, number of values
// and acquisition mode, unless a text of the input is one that XML cannot carry, which the print
// then refuses; whatever is read, writing it never crashes and its label is kept.
#include "core/xml/XmlHandle.h"
#include "parameters/description/RecorderConfiguration.h"
#include "parameters/model/ParameterUnit.h"
#include "tests/fuzz/FuzzCheck.h"

namespace
{
int ReadRoot(const CStdStr& text, CRecorderConfiguration& configuration)
{
    CXmlHandle cursor;
    if (!cursor.ParseBuffer(text.data(), text.size()))
    {
        return -1;
    }
    cursor.ResetCursor();
    return configuration.ReadXml(&cursor);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRecorderConfiguration configuration;
    configuration.Reset();
    configuration.GetConfiguration()->SetAttributes("", "Kept", "Kept text");
    const int answer = ReadRoot(CStdStr(reinterpret_cast<const char*>(data), size), configuration);
    FuzzCheck(configuration.GetLabel() == "Kept", "reading keeps the label");

    XML_PARSER document;
    CXmlHandle writer;
    writer.AttachParser(&document);
    const int written = configuration.WriteXml(&writer);
    CStdStr text;
    if (!document.SaveToText(&text))
    {
        FuzzCheck(!document.GetSaveError().empty(), "a configuration that does not print tells why");
        return 0;
    }
    if (answer != 1)
    {
        return 0;
    }
    FuzzCheck(written == 1, "a configuration read well writes");
    CRecorderConfiguration reread;
    reread.Reset();
    FuzzCheck(ReadRoot(text, reread) == 1, "a written configuration reads back");
    FuzzCheck(reread.GetUniqueId() == configuration.GetUniqueId(), "the uniqueID reads back");
    FuzzCheck(reread.GetConfiguration()->Values().size() == configuration.GetConfiguration()->Values().size(),
              "every value reads back");
    FuzzCheck(reread.GetAcquisitionMode() == configuration.GetAcquisitionMode(), "the acquisition mode reads back");
    return 0;
}
