// CEddFile: the unitsList (units groups, physical quantities, units and their configurations).
#include "parameters/description/EddFile.h"

#include "parameters/description/ParameterUnits.h"
#include "parameters/description/ParameterUnitsList.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterUnit.h"

// Each "units" element becomes one group of the list. It is read into a local object first, so an
// element that fails part-way adds nothing, though groups added before it stay in the list.
bool CEddFile::ReadUnitsList(CParameterUnitsList& list)
{
    return ForEachChild(
        "units",
        [&] {
            CParameterUnits units;
            CStdStr uniqueID;
            CStdStr kindOfAccess;
            if (!m_handle.GetAttributeText("uniqueID", &uniqueID) ||
                !m_handle.GetAttributeText("kindOfAccess", &kindOfAccess) || !ReadPhysicalQuantities(units))
            {
                return false;
            }
            units.SetUniqueID(uniqueID);
            // Another word, or an empty one, fails the element here. The two-way choice below
            // depends on this test, since it takes whatever is not "Controller" as an axis group.
            if (kindOfAccess != "Controller" && kindOfAccess != "Axis")
            {
                return false;
            }
            units.SetKindOfAccess(kindOfAccess == "Controller" ? CParameterUnits::kController : CParameterUnits::kAxis);
            list.Groups().emplace_back(units.Clone());
            return true;
        },
        true);
}

// Adds the quantities of the current "units" element to the caller's group. The nested "unit"
// elements are read before the quantity gets its own id and type, so one bad unit rejects its
// whole quantity.
bool CEddFile::ReadPhysicalQuantities(CParameterUnits& units)
{
    return ForEachChild("unitPhysicalQuantity", [&] {
        CParameterPhysicalQuantity quantity;
        CStdStr uniqueID;
        CStdStr type;
        CLabels labels;
        if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !m_handle.GetAttributeText("type", &type) ||
            !ReadLabels(labels) || !ReadQuantityUnits(quantity))
        {
            return false;
        }
        quantity.SetUniqueID(uniqueID);
        quantity.GetLabels().CopyFrom(labels);
        // A result of 0 means the type text was not accepted. The quantity is then dropped before
        // it reaches the group.
        if (quantity.SetType(type) == 0)
        {
            return false;
        }
        units.PhysicalQuantities().emplace_back(quantity.Clone());
        return true;
    });
}

bool CEddFile::ReadQuantityUnits(CParameterPhysicalQuantity& quantity)
{
    return ForEachChild("unit", [&] {
        CParameterUnit unit;
        if (!ReadUnit(unit))
        {
            return false;
        }
        quantity.Units().emplace_back(unit.Clone());
        return true;
    });
}

// Fills the unit from the element the cursor stands on. The id and the variable reference are read
// without a check, so their absence does not end the read here; the final SetAttributes call
// receives whatever was found.
bool CEddFile::ReadUnit(CParameterUnit& unit)
{
    unit.Reset();
    CStdStr uniqueID;
    CStdStr varDeclarationIDRef;
    CLabels labels;
    m_handle.GetAttributeText("uniqueID", &uniqueID);
    m_handle.GetAttributeText("varDeclarationIDRef", &varDeclarationIDRef);
    if (!ReadLabels(labels))
    {
        return false;
    }
    // Scaling elements may be absent and their reads are not checked, so the start texts matter:
    // multiplier 1 and offset 0 leave a number as it is. The decimal places have no such default
    // and start empty.
    CStdStr multiplier("1");
    CStdStr decimalPlaces;
    CStdStr roundingIncrement("0");
    CStdStr offset("0");
    m_handle.GetChildElementText("multiplier", 0, &multiplier);
    m_handle.GetChildElementText("decimalPlaces", 0, &decimalPlaces);
    m_handle.GetChildElementText("roundingIncrement", 0, &roundingIncrement);
    m_handle.GetChildElementText("offset", 0, &offset);
    // The configuration is optional, but one that is present must be readable and carry a
    // non-empty id, or the unit fails.
    if (m_handle.GoToChildElement("configuration", 0))
    {
        CConfiguration configuration;
        const bool good = ReadConfiguration(configuration) && !configuration.GetUniqueID().empty();
        // Step back up before looking at the result, so that the cursor is on the unit again on
        // the failing path too.
        m_handle.GoToParentElement();
        if (!good)
        {
            return false;
        }
        unit.SetConfiguration(&configuration);
    }
    CParameterConditionalSupport support;
    CStdStr supportIDRef;
    const bool inPlace = ReadConditionalSupport(support, true);
    // A support written in place wins, and the reference is tried only without one. Having neither
    // is fine; the unit fails only when the reference element exists but cannot be read.
    if (!inPlace && !ReadConditionalSupportIDRef(&supportIDRef) && m_handle.HasChildElement("conditionalSupportIDRef", 0))
    {
        return false;
    }
    // Exactly one source of support counts: with an in-place support the reference text is still
    // empty, and without one the pointer is null. The unit also fails when m_malformed is set,
    // even if SetAttributes took the values.
    return unit.SetAttributes(uniqueID, varDeclarationIDRef, labels, multiplier, decimalPlaces, offset,
                              roundingIncrement, inPlace ? &support : nullptr, supportIDRef) != 0 &&
           !m_malformed;
}

// The configuration is emptied first and gets its id and labels only at the end, when everything
// was good. After a failure the id is therefore empty, while values read before the failure may
// remain.
bool CEddFile::ReadConfiguration(CConfiguration& configuration)
{
    configuration.SetAttributes("", "", "");
    configuration.SetActive(0);
    configuration.Values().clear();
    CStdStr uniqueID;
    CLabels labels;
    bool good = m_handle.GetAttributeText("uniqueID", &uniqueID) && ReadLabels(labels);
    // The walk stands on the left of && on purpose: the values are visited even if the id or the
    // labels failed. With the operands swapped, a bad id would skip them.
    good = ForEachChild("configurationValue",
                        [&] {
                            CParameterDefaultCondition value;
                            if (!ReadDefaultCondition(value))
                            {
                                return false;
                            }
                            auto copy = std::make_unique<CConfigurationValue>();
                            copy->CopyFrom(value);
                            configuration.Values().push_back(std::move(copy));
                            return true;
                        }) &&
           good;
    if (good)
    {
        configuration.SetAttributes(uniqueID, labels.GetLabel(), labels.GetDescription());
    }
    return good;
}
