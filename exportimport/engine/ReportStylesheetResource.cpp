/*
 * Holds the XSLT stylesheet as one constant and hands it out as a view. The root template writes
 * the page frame and then applies templates to the report's child elements in document order. A
 * Network writes its object errors first, then its object conversions, then its direct address
 * conversions, whatever their order in the document. These sections pass a column list and their
 * records to the shared Table template. The closing text() template matters: without it XSLT's
 * built-in rule would copy the text of elements that no template matches into the page.
 */
#include "exportimport/engine/ReportStylesheetResource.h"

namespace
{
// A table's columns are the labels named in the list, in the list's order, whose text is not empty
// and which some record fills (all four for direct addresses); every row has a cell for each of
// them, so that the cells of a record without a value stay under their headers.
constexpr char kText[] = R"xsl(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"
    doctype-public="-//W3C//DTD HTML 4.01//EN" doctype-system="http://www.w3.org/TR/html4/strict.dtd"/>

  <xsl:template match="/ParameterExportImportReport">
    <html>
      <head>
        <title><xsl:value-of select="ReportHeader/Title"/></title>
        <style type="text/css">
          body { font-family: Verdana, sans-serif; font-size: 10pt; }
          h1, h2 { color: #FFFFFF; background-color: #5C5C5C; border-bottom: 3px solid #D0D0D0; padding: 2px 4px; }
          h1 { font-size: 14pt; }
          h2 { font-size: 12pt; }
          table { border-collapse: collapse; }
          th { font-weight: bold; background-color: #D0D0D0; text-align: left; }
          th, td { padding: 1px 4px; vertical-align: top; }
          table.records { width: 98%; table-layout: fixed; }
          .Index { width: 60px; }
          .SubIndex { width: 40px; }
          .ParameterName { width: 350px; }
          .Value, .ErrorCode, .OldValue, .NewValue { width: 100px; }
          .OldName, .NewName, .OldAddress, .NewAddress { width: 200px; }
          .title { font-weight: bold; }
          .description { font-style: italic; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="*"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="ReportHeader">
    <h1><xsl:value-of select="Title"/></h1>
    <table>
      <xsl:for-each select="Date|File|Device">
        <tr>
          <th><xsl:value-of select="Label"/>:</th>
          <td><xsl:value-of select="Value"/></td>
        </tr>
      </xsl:for-each>
    </table>
    <hr/>
  </xsl:template>

  <xsl:template match="FileErrorReport|DeviceErrorReport">
    <p>
      <span class="title"><xsl:value-of select="Title"/></span>
      <xsl:if test="string(Description) != ''">
        <br/>
        <span class="description"><xsl:value-of select="Description"/></span>
      </xsl:if>
    </p>
  </xsl:template>

  <xsl:template match="Network">
    <xsl:if test="string(Name) != ''">
      <h2><xsl:value-of select="Name"/></h2>
    </xsl:if>
    <xsl:apply-templates select="WriteObjectErrorReport|ReadObjectErrorReport"/>
    <xsl:apply-templates select="ObjectConversionReport"/>
    <xsl:apply-templates select="DirectAddressConversionReport"/>
  </xsl:template>

  <!-- Read errors have no Value column. -->
  <xsl:template match="WriteObjectErrorReport|ReadObjectErrorReport">
    <p class="title"><xsl:value-of select="Title"/></p>
    <xsl:call-template name="Table">
      <xsl:with-param name="columns"
        select="concat(' Index SubIndex ParameterName ', substring('Value ', 1, 6 * boolean(self::WriteObjectErrorReport)),
                       'ErrorCode ErrorDescription ')"/>
      <xsl:with-param name="records" select="ObjectError"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="ObjectConversionReport">
    <xsl:call-template name="VersionTitle"/>
    <xsl:call-template name="Table">
      <xsl:with-param name="columns" select="' Index SubIndex ParameterName OldValue NewValue '"/>
      <xsl:with-param name="records" select="ObjectConversion"/>
    </xsl:call-template>
    <xsl:if test="RemarkTitle">
      <table class="remarks">
        <tr><th><xsl:value-of select="RemarkTitle"/></th></tr>
        <xsl:for-each select="ObjectConversionRemark">
          <tr><td>- <xsl:value-of select="Remark"/></td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template match="DirectAddressConversionReport">
    <xsl:call-template name="VersionTitle"/>
    <xsl:call-template name="Table">
      <xsl:with-param name="columns" select="' OldName OldAddress NewName NewAddress '"/>
      <xsl:with-param name="records" select="DirectAddressConversion"/>
      <xsl:with-param name="allColumns" select="true()"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="VersionTitle">
    <p>
      <span class="title"><xsl:value-of select="Title"/></span>
      <br/>
      <xsl:value-of select="Label[@element = 'Version']"/>: <xsl:value-of select="OldVersion"/> -&gt; <xsl:value-of select="NewVersion"/>
    </p>
  </xsl:template>

  <xsl:template name="Table">
    <xsl:param name="columns"/>
    <xsl:param name="records"/>
    <xsl:param name="allColumns" select="false()"/>
    <xsl:variable name="labels" select="Label[string(.) != '' and contains($columns, concat(' ', @element, ' '))]"/>
    <table class="records">
      <tr>
        <xsl:for-each select="$labels">
          <xsl:sort select="string-length(substring-before($columns, concat(' ', @element, ' ')))" data-type="number"/>
          <xsl:variable name="element" select="string(@element)"/>
          <xsl:if test="$allColumns or $records/*[local-name() = $element][string(.) != '']">
            <th class="{$element}"><xsl:value-of select="."/></th>
          </xsl:if>
        </xsl:for-each>
      </tr>
      <xsl:for-each select="$records">
        <xsl:variable name="record" select="."/>
        <tr>
          <xsl:for-each select="$labels">
            <xsl:sort select="string-length(substring-before($columns, concat(' ', @element, ' ')))" data-type="number"/>
            <xsl:variable name="element" select="string(@element)"/>
            <xsl:if test="$allColumns or $records/*[local-name() = $element][string(.) != '']">
              <td class="{$element}"><xsl:value-of select="$record/*[local-name() = $element]"/></td>
            </xsl:if>
          </xsl:for-each>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="text()"/>
</xsl:stylesheet>
)xsl";
}

// The column lists in the text begin and end with a blank, and a label is looked up with a blank
// on both sides, so that Index is not found inside SubIndex. The length of the text before the
// match is the sort key: in ' Index SubIndex ParameterName OldValue NewValue ' Index gets 0,
// SubIndex 6, ParameterName 15 and OldValue 29. A new column needs its name in such a list and a
// Label whose element attribute bears it. Header and rows repeat the same sort and test; changing
// one alone would put cells under the wrong headers.
std::string_view CReportStylesheetResource::GetText()
{
    // The array's size counts the terminating NUL, which the view must leave out: an XML parser
    // would meet it as an illegal character after the closing tag. The array has static storage,
    // so the view stays valid for the whole run and the caller frees nothing. The literal opens
    // directly with the XML declaration because nothing, not even a line break, may come before
    // it. Its xsl delimiter is needed too: the text holds a closing parenthesis followed by a
    // quote, as in the select of true(), which would end a raw string without a delimiter.
    return {kText, sizeof(kText) - 1};
}
