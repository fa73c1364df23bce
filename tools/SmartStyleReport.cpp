/*
 * Walks a document's node tree and builds an HTML table of the texts its element and attribute
 * styles produce. SmartStyle goes down the tree and, for each node, copies the styles found in the
 * set, has RunModifier run the Lua modifier on the copy and stores the result as a row. The rows
 * live in a std::set, so equal combinations from many nodes merge and come out sorted. The menu
 * function decides by trust whether scripts run: a null subject keeps them off for the whole walk.
 */
#include "tools/SmartStyleReport.h"

#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/render/ExportInfo.h"
#include "fendcore/script/Lua.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/styles/Styles.h"

namespace {

// Runs the modifier on the copy with the script globals set for this node.
void RunModifier(const tcNode* node, const tcAttribute* attribute, tcStyle& copy, const tsTrustSubject& subject) {
  // The script works on the caller's local copy through gCurrentStyle, so that pointer has meaning
  // only during this call. For an element style the attribute is null, and a failure is logged
  // with an empty attribute name.
  tcScriptContextScope scope(const_cast<tcNode*>(node), tGetNodeEntry(node));
  gCurrentStyle = &copy;
  gCurrentStyleAttribute = const_cast<tcAttribute*>(attribute);
  std::wstring error;
  if (tLuaExecuteDocumentScript(subject, copy.GetLuaModifier(), error, nullptr, 1, "tcStyle", &copy) != 0) {
    const tcElement* e = node->GetElement();
    // The report shows the style as it stands without the modifier.
    kwLogWarning(L"[SmartStyle]%ls::%ls: %ls", e ? e->GetName().c_str() : L"",
                 attribute ? attribute->GetName().c_str() : L"", error.c_str());
  }
}

// The cell order must match the header cells in tSmartStyleReportHTML, as both go by position. It
// also decides the sorting: element first, then attribute.
tsSmartStyleRow Row(const std::wstring& element, const std::wstring& attribute, const tcStyle& s) {
  // BeforeO is the same property as BeforeI.
  return {element, attribute, s.sBeforeI, s.sBeforeI, s.sAfterI, s.sAfterO, s.sBetween, s.sHTMLStyle};
}

}  // namespace

void SmartStyle(const tcNode* node, tcSmartStyleRows& rows, const tcStyles* set, const tsTrustSubject* runScripts) {
  if (!node) return;
  // The entry is requested before its children are counted, so that the walk sees what the load
  // brings in.
  if (tcEntry* entry = tGetNodeEntry(node)) tRequestLoad(entry);
  for (int i = 0; i < node->GetNumChildren(); ++i) SmartStyle(node->GetChild(i), rows, set, runScripts);
  const tcElement* e = node->GetElement();
  if (!e || !set) return;
  const int32_t eid = static_cast<int32_t>(e->GetID());
  if (const tcStyleElement* s = set->FindElementStyle(eid)) {
    tcStyleElement copy(*s);
    if (runScripts && copy.HasLuaModifier()) RunModifier(node, nullptr, copy, *runScripts);
    // An element row has an empty attribute cell, so it sorts ahead of the rows for that element's
    // attributes.
    rows.insert(Row(e->GetName(), std::wstring(), copy));
  }
  for (int j = 0; j < e->GetNumAttributes(); ++j) {
    const tcAttribute* a = e->GetAttribute(j);
    const tcStyleAttribute* s = set->FindAttributeStyle(eid, static_cast<int32_t>(a->GetID()));
    if (!s) continue;
    tcStyleAttribute copy(*s);
    if (runScripts && copy.HasLuaModifier()) RunModifier(node, a, copy, *runScripts);
    rows.insert(Row(e->GetName(), a->GetName(), copy));
  }
}

std::wstring tSmartStyleReportHTML(const tcSmartStyleRows& rows, bool untrusted) {
  std::wstring html = L"<html><body>";
  if (untrusted)
    html += L"<p>The document is not trusted: its Lua smart-styling scripts were not run, so the rows show the "
            L"styles as they are stored.</p>";
  html += L"<table border=2px><tr><td>Element</td><td>Attribute</td><td>BeforeI</td><td>BeforeO</td><td>AfterI</td>"
          L"<td>AfterO</td><td>Between</td><td>CSS</td></tr>";
  for (const tsSmartStyleRow& row : rows) {
    html += L"<tr>";
    // Style texts may hold markup of their own; escaped, it shows as text in the cell instead of
    // shaping the page.
    for (const std::wstring& cell : row) html += L"<td>" + tEscapeHTMLChars(cell) + L"</td>";
  }
  return html + L"</table></body></html>";
}

void Tool_GenerateSmartStyleReport(tcDocument* doc) {
  GetImprovementProgram().LogUsageEvent("func,Tool_GenerateSmartStyleReport");
  // The styles render as the preview renders them (modifiers may ask).
  tcPreviewExportScope preview;
  if (!doc || tRequestLoadAll(doc, nullptr, true) <= 0) return;
  // Style modifiers came with the document: they run only when it is trusted.
  const tsTrustSubject subject = tDocumentTrustSubject(doc);
  const bool trusted = tcLuaTrust::IsTrusted(subject);
  tcSmartStyleRows rows;
  SmartStyle(doc->GetDictionary(), rows, doc->GetCurrentStyles(), trusted ? &subject : nullptr);
  tHtmlWindows().Popup(tSmartStyleReportHTML(rows, !trusted), loc::Tr("TOOL_SMART_STYLE_REPORT_TITLE"), -1, -1);
}
