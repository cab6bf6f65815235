// Fuzz target: the input loaded by each of the four XML profile files (parameter dictionary,
// controller and axis configuration, device configuration with its description read), its
// parameters read, the values written back as the files write them, and the document stored.
// Nothing crashes; every parameter read names a uniqueID that the input's text holds; a stored
// document parses again.
#include "core/platform/MemFile.h"
#include "core/xml/XmlParser.h"
#include "exportimport/formats/profile/JdcParameterFile.h"
#include "exportimport/formats/profile/ParameterDictionaryParameterFile.h"
#include "exportimport/formats/profile/SrafParameterFile.h"
#include "exportimport/formats/profile/SrcfParameterFile.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/DescriptionText.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "tests/fuzz/FuzzCheck.h"

#include <memory>
#include <string>

namespace
{
void CheckFromInput(const CParameterDictionary& dictionary, std::string_view text)
{
    auto iterator = dictionary.CreateIterator();
    for (iterator->First(); !iterator->IsDone(); iterator->Next())
    {
        const CStdStr& uniqueID = iterator->Current()->GetUniqueID();
        // A name written with character references is not in the text as it stands.
        FuzzCheck(text.find('&') != std::string_view::npos || text.find(uniqueID) != std::string_view::npos,
                  "a parameter read names a uniqueID of the input");
    }
}

void CheckStored(CProfileParameterFile& file)
{
    CMemFile stored;
    if (file.Store(nullptr, stored, nullptr) == 0)
    {
        return;
    }
    XML_PARSER again;
    FuzzCheck(again.ParseBuffer(reinterpret_cast<const char*>(stored.GetData()), static_cast<size_t>(stored.GetLength())),
              "a stored document parses again");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string converted;
    std::string_view text;
    CStdStr error;
    DescriptionTextToUtf8(reinterpret_cast<const char*>(data), size, &converted, &text, &error);
    CMemFile input;
    input.Write(data, size);

    CParameterDictionaryParameterFile dictionaryFile;
    CParameterFilter filter;
    filter.AddUniqueId("A");
    dictionaryFile.SetParameterFilter(filter);
    if (dictionaryFile.Load(nullptr, input, nullptr) != 0)
    {
        CParameterDictionary dictionary;
        if (dictionaryFile.ReadParameterDictionary(dictionary))
        {
            CheckFromInput(dictionary, text);
        }
    }

    for (const bool axis : {false, true})
    {
        std::unique_ptr<CSrcfParameterFile> file = axis ? std::make_unique<CSrafParameterFile>()
                                                        : std::make_unique<CSrcfParameterFile>();
        if (file->Load(nullptr, input, nullptr) == 0)
        {
            continue;
        }
        CParameterDictionary dictionary;
        if (file->ReadParameterValues(dictionary))
        {
            CheckFromInput(dictionary, text);
            file->WriteParameterValues(dictionary, nullptr);
        }
        CheckStored(*file);
    }

    CJdcParameterFile jdc;
    jdc.LoadDocument(nullptr, input, true);
    CParameterDictionary dictionary;
    if (jdc.ReadParameterValues(dictionary))
    {
        CheckFromInput(dictionary, text);
    }
    if (jdc.GetDescription() != nullptr)
    {
        jdc.WriteParameterValues(jdc.GetDescription()->GetDictionary(), nullptr);
    }
    uint16_t versions[4] = {};
    jdc.ReadVersions(&versions[0], &versions[1], &versions[2], &versions[3]);
    CheckStored(jdc);
    return 0;
}
