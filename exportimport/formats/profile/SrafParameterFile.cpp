/*
 * Gives the controller file the axis description, extension and tag; everything else is inherited.
 */
#include "exportimport/formats/profile/SrafParameterFile.h"

CSrafParameterFile::CSrafParameterFile() : CSrcfParameterFile("SORIV Axis Configuration", "sraf")
{
    CSrafParameterFile::AddClassTag();
}

void CSrafParameterFile::AddClassTag()
{
    m_classTags = "-CSrafParameterFile" + m_classTags;
}
