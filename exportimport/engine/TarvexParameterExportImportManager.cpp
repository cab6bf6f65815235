/*
 * Makes the manager work with the Tarvex factory instead of the one its base class would use.
 */
#include "exportimport/engine/TarvexParameterExportImportManager.h"

#include "exportimport/engine/TarvexParameterExportImportFactory.h"

CTarvexParameterExportImportManager::CTarvexParameterExportImportManager()
{
    // While the base constructor runs, a virtual call cannot reach this class's MakeFactory, so
    // the factory has to be created again here.
    CreateFactory();
}

std::unique_ptr<CParameterExportImportFactory> CTarvexParameterExportImportManager::MakeFactory()
{
    return std::make_unique<CTarvexParameterExportImportFactory>();
}
