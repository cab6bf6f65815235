// The family tables of the general factory and of the product's: which device, export jobs with
// their templates, import and conversion jobs and file types a family name gets.
#include "exportimport/engine/ParameterConversion.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExport.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/ParameterFile.h"
#include "exportimport/engine/ParameterImport.h"
#include "exportimport/engine/TarvexParameterExportImportFactory.h"
#include "exportimport/engine/jobs/CANopenParameterExport.h"
#include "exportimport/formats/CANopenParameterFile.h"
#include "exportimport/formats/xdd/XddParameterFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The most derived class of a chain of class tags ("-CFirst-CBase-").
std::string MostDerived(const CStdStr& tags)
{
    // The copy into a std::string is there for find and substr. The tags must hold at least the
    // leading dash, because substr throws when asked for position 1 of an empty string.
    const std::string chain = tags.c_str();
    // The search starts at 1 to step over the leading dash. In "-CFirst-CBase-" it finds the dash
    // at 7, and the 6 characters from position 1 are "CFirst". Without a second dash the rest of
    // the string is taken.
    const size_t end = chain.find('-', 1);
    return chain.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

// A template because the import, conversion and file type lists hold different element types; all
// it needs of them is GetClassTags. The names keep the factory's order, so a comparison with a row
// checks the order as well as the classes.
template <class TJob>
std::vector<std::string> Classes(const std::vector<std::unique_ptr<TJob>>& jobs)
{
    std::vector<std::string> names;
    for (const auto& job : jobs)
    {
        names.push_back(MostDerived(job->GetClassTags()));
    }
    return names;
}

// Each export job with the class of its template ("-" for none).
std::vector<std::string> ExportsWithTemplates(const CParameterExportImportFactory& factory)
{
    std::vector<std::string> names;
    for (const auto& job : factory.GetExportProcesses())
    {
        // A job that is no CANopen export gives a null pointer here and ends as "with -", just as
        // a CANopen export without a template does. The text does not tell these two cases apart.
        const auto* canOpen = dynamic_cast<const CCANopenParameterExport*>(job.get());
        const CParameterFile* templateFile = canOpen != nullptr ? canOpen->GetTemplateParameterFile() : nullptr;
        std::string name = MostDerived(job->GetClassTags()) + " with " +
                           (templateFile != nullptr ? MostDerived(templateFile->GetClassTags()) : "-");
        // A description template with the conversion it reads the objects with.
        if (const auto* description = dynamic_cast<const CXddParameterFile*>(templateFile))
        {
            // The kind is added as a plain number, giving for example "CDcfParameterExport with
            // CXddParameterFile 2". This is what separates the general factory's KORA4 row (kind
            // 2) from the product's BREL row (kind 1), whose exports otherwise read the same.
            name += " " + std::to_string(description->GetConverterKind());
        }
        names.push_back(name);
    }
    return names;
}

using Names = std::vector<std::string>;

// What one family name must yield. A null device means that the factory must give none; an empty
// list means that the matching getter must return no elements. The lists are compared by length
// and order.
struct SFamilyRow
{
    const char* family;
    const char* device;
    Names exports;
    Names imports;
    Names conversions;
    Names fileTypes;
};

// These two lists must stay above kGeneralRows: objects of one source file are initialised in the
// order of their definition, and the rows copy the lists while they are built.
const Names kDcfTypes = {"CXdcParameterFile", "CDcfParameterFile", "CQpfParameterFile"};
const Names kQpfToDcf = {"CQpfToDcfParameterConversion"};

// The position of a row matters in one place: the general test takes KORA4 as kGeneralRows[4], so
// a row added above it shifts that index.
const SFamilyRow kGeneralRows[] = {
    {"SORIV", "CSorivParameterDevice",
     {"CParameterDictionaryParameterExport with -", "CSrcfParameterExport with -", "CSrafParameterExport with -"},
     {"CParameterDictionaryParameterImport", "CSrcfParameterImport", "CSrafParameterImport"},
     {},
     {"CParameterDictionaryParameterFile", "CSrcfParameterFile", "CSrafParameterFile"}},
    {"PRAX", "CPraxParameterDevice", {"CJdcParameterExport with -"}, {"CJdcParameterImport"}, kQpfToDcf,
     {"CJdcParameterFile"}},
    {"KORA2 P", "CLumo2ParameterDevice", {"CXdcParameterExport with CXdcParameterFile"}, {"CXdcParameterImport"},
     {"CDcfToXdcParameterConversion", "CXdcToDcfParameterConversion"}, kDcfTypes},
    {"KORA3", "CKora3ParameterDevice",
     {"CXdcParameterExport with CEsiParameterFile", "CDcfParameterExport with CEsiParameterFile"},
     {"CXdcParameterImport", "CDcfParameterImport"}, kQpfToDcf, kDcfTypes},
    {"KORA4", "CKora4ParameterDevice", {"CDcfParameterExport with CXddParameterFile 2"}, {"CDcfParameterImport"},
     kQpfToDcf, kDcfTypes},
    // Letters compare without case.
    {"kora4", "CKora4ParameterDevice", {"CDcfParameterExport with CXddParameterFile 2"}, {"CDcfParameterImport"},
     kQpfToDcf, kDcfTypes},
    {"Quel", "CQuelParameterDevice", {"CDcfParameterExport with CXddParameterFile 2"}, {"CDcfParameterImport"},
     kQpfToDcf, kDcfTypes},
    {"KORA", "CKoraParameterDevice", {"CDcfParameterExport with CDcfParameterFile"},
     {"CDcfParameterImport", "CQpfParameterImport"}, kQpfToDcf, kDcfTypes},
    {"KORA P", "CLumoParameterDevice", {"CDcfParameterExport with CDcfParameterFile"},
     {"CDcfParameterImport", "CQpfParameterImport"}, kQpfToDcf, kDcfTypes},
    {"KORA2", "CKora2ParameterDevice", {"CDcfParameterExport with CDcfParameterFile"},
     {"CDcfParameterImport", "CQpfParameterImport"}, kQpfToDcf, kDcfTypes},
    {"TORV", "CTorvParameterDevice", {"CDcfParameterExport with CDcfParameterFile"},
     {"CDcfParameterImport", "CQpfParameterImport"}, kQpfToDcf, kDcfTypes},
    {"VINTO", "CVintoParameterDevice", {"CDcfParameterExport with CDcfParameterFile"},
     {"CDcfParameterImport", "CQpfParameterImport"}, kQpfToDcf, kDcfTypes},
    // A name no row lists, also one that only looks like a row's, gets the last row.
    {"KORA 4", "CCANopenParameterDevice", {"CDcfParameterExport with CDcfParameterFile"},
     {"CDcfParameterImport", "CQpfParameterImport"}, kQpfToDcf, kDcfTypes},
    {"BREL", "CCANopenParameterDevice", {"CDcfParameterExport with CDcfParameterFile"},
     {"CDcfParameterImport", "CQpfParameterImport"}, kQpfToDcf, kDcfTypes},
};

// Runs all five Create calls for one family and then compares what the getters return. A failed
// ASSERT leaves only this function, so the caller's loop goes on with the next row.
void ExpectRow(CParameterExportImportFactory& factory, const SFamilyRow& row, const char* stack)
{
    SCOPED_TRACE(std::string(row.family) + " over \"" + stack + "\"");
    // The four list calls must return 1 even for a family the factory does not know, such as
    // "KORA4" at the product's factory; their lists are then empty. Only CreateParameterDevice
    // reports the unknown name, with 0.
    ASSERT_EQ(factory.CreateExportProcesses(row.family, stack), 1);
    ASSERT_EQ(factory.CreateImportProcesses(row.family, stack), 1);
    ASSERT_EQ(factory.CreateConversionProcesses(row.family), 1);
    ASSERT_EQ(factory.CreateFileTypes(row.family), 1);
    EXPECT_EQ(factory.CreateParameterDevice(row.family), row.device != nullptr ? 1 : 0);
    EXPECT_EQ(ExportsWithTemplates(factory), row.exports);
    EXPECT_EQ(Classes(factory.GetImportProcesses()), row.imports);
    EXPECT_EQ(Classes(factory.GetConversionProcesses()), row.conversions);
    EXPECT_EQ(Classes(factory.GetFileTypes()), row.fileTypes);
    CParameterDevice* device = factory.GetParameterDevice();
    if (row.device == nullptr)
    {
        // The callers reuse one factory for row after row, so this also checks that the device of
        // the row before is gone.
        EXPECT_EQ(device, nullptr);
    }
    else
    {
        // An ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(MostDerived(device->GetClassTags()), row.device);
    }
}
}

TEST(FactoryFamilies, TheGeneralFactoryBuildsEachFamilysRow)
{
    CParameterExportImportFactory factory;
    for (const SFamilyRow& row : kGeneralRows)
    {
        // The same factory serves every row, so each Create call has to replace the earlier
        // family's results; leftovers would show up as extra names in the lists.
        ExpectRow(factory, row, "");
    }
    // The protocol stack changes nothing in the general tables.
    ExpectRow(factory, kGeneralRows[4], "CANopen");
}

TEST(FactoryFamilies, TheProductsFactoryKnowsBrelAndPrax2Only)
{
    // The two unknown families come after the known ones on purpose of order: their empty lists
    // hold only if the results for "prax2" have been dropped. The lower-case "prax2" also shows
    // that this factory compares names without case.
    const SFamilyRow rows[] = {
        {"BREL", "CBrelParameterDevice", {"CDcfParameterExport with CXddParameterFile 1"}, {"CDcfParameterImport"}, {},
         {"CDcfParameterFile"}},
        {"prax2", "CPrax2ParameterDevice", {"CDcfParameterExport with CXddParameterFile 1"}, {"CDcfParameterImport"},
         {}, {"CDcfParameterFile"}},
        {"KORA4", nullptr, {}, {}, {}, {}},
        {"PRAX", nullptr, {}, {}, {}, {}},
    };
    CTarvexParameterExportImportFactory factory;
    for (const SFamilyRow& row : rows)
    {
        ExpectRow(factory, row, "");
    }
    // Over "CANopen" the export starts from a DCF template.
    SFamilyRow overCanOpen = rows[0];
    // Only the template differs from the first row: "CXddParameterFile 1" gives way to
    // "CDcfParameterFile". Device, import, conversions and file type must stay the same over this
    // stack.
    overCanOpen.exports = {"CDcfParameterExport with CDcfParameterFile"};
    // The stack name is passed in lower case, so the DCF template appears only if the factory
    // ignores case here too.
    ExpectRow(factory, overCanOpen, "canopen");
}
