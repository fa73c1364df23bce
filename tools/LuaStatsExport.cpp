/*
 * Writes a document's scripts to an open stream in three passes: style modifiers, then attributes
 * of the Lua-script type, then a fixed list of document properties. Each pass builds a block of
 * wide text, headed by "--" lines that Lua reads as comments, and hands it to one helper that
 * converts it to UTF-8. The passes share only the stream and the DTD pointer. A missing DTD or
 * property store drops just the output that depends on it.
 */
#include "tools/LuaStatsExport.h"

#include <string>

#include "common/DocumentHelpers.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"

namespace {

void PutStatsLine(FILE* f, const std::wstring& text) {
  const std::string utf8 = tToUTF8(text);
  fwrite(utf8.data(), 1, utf8.size(), f);
}

// Looks the owner up by ID through the DTD. An ID that doesn't resolve leaves its part empty, so
// an attribute style with neither part found gives just "::".
std::wstring Owner(const tcDTD* dtd, const tcStyle* s) {
  if (s->GetType() == STYLE_ELEMENT) {
    const tcElement* e = dtd ? dtd->GetElementByID(static_cast<const tcStyleElement*>(s)->GetElementID()) : nullptr;
    return e ? e->GetName() : std::wstring();
  }
  if (s->GetType() == STYLE_ATTRIBUTE) {
    const tcStyleAttribute* sa = static_cast<const tcStyleAttribute*>(s);
    const tcElement* e = dtd ? dtd->GetElementByID(sa->GetElementID()) : nullptr;
    const tcAttribute* a = e ? e->FindAttributeByID(sa->GetAttributeID()) : nullptr;
    return (e ? e->GetName() : std::wstring()) + L"::" + (a ? a->GetName() : std::wstring());
  }
  return std::wstring();
}

}  // namespace

void tExportLuaStatistics_Text(const tcDocument* doc, FILE* f) {
  if (!doc || !f) return;
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
    const tcStyles* set = doc->GetStyleSet(i);
    for (int j = 0; j < set->GetNumStyles(); ++j) {
      const tcStyle* s = set->GetStyle(j);
      if (!s || s->GetLuaModifier().empty()) continue;
      PutStatsLine(f, L"-- StylesName: " + set->GetName() + L"\n-- Owner: " + Owner(dtd, s) + L"\n" + s->GetLuaModifier() +
                 L"\n\n\n");
    }
  }
  tcLog::LogStr("STATS_LUA:Attributes");
  // The null test sits in the loop condition, so a document without a DTD skips this pass and
  // still reaches the properties.
  for (int i = 0; dtd && i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    for (int j = 0; e && j < e->GetNumAttributes(); ++j) {
      const tcAttribute* a = e->GetAttribute(j);
      if (a->GetType() != ATTR_LUASCRIPT) continue;
      // Only a fixed default is taken as script text. An attribute with another default type is
      // still listed, with an empty body.
      const std::wstring script = a->GetDefaultType() == ATTRDEF_FIXED ? a->GetDefault() : std::wstring();
      PutStatsLine(f, L"-- Owner: " + e->GetName() + L"::" + a->GetName() + L"\n-- DefType: " +
                 tGetAttrDefaultTypeString(a->GetDefaultType()) + L"\n" + script + L"\n\n\n");
    }
  }
  tcLog::LogStr("STATS_LUA:DocProperties");
  tcProperties* props = doc->GetProperties();
  static const wchar_t* const kNames[] = {L"OnDocumentOpen", L"OnDocumentClose", L"OnMergeImport", L"OnReverse",
                                          L"ExpandTilde"};
  for (const wchar_t* name : kNames) {
    if (!props || !props->PropertyExists(L"Lua", name)) continue;
    const std::wstring text = props->GetStringS(L"Lua", name, L"");
    if (text.empty()) continue;
    PutStatsLine(f, std::wstring(L"-- Path: Lua Name: ") + name + L"\n\n" + text + L"\n\n\n");
  }
  tcLog::LogStr("STATS_LUA:Done");
}
