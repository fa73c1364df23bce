#include "tools/ConvertAttribute.h"

#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "storage/ODBC.h"
#include "tools/ToolCommon.h"

namespace {
const wchar_t* const kConvertAttributeGroup = L"/ConvertAttributeToPCData";
const wchar_t* const kConvertFilterText =
    L"Apply only to entries that pass the current filter, if any (if no filter, applies to all entries)";

}  // namespace

const std::vector<tsToolSetting>& tConvertAttributeSettings() {
  static const std::vector<tsToolSetting> table = {
      {L"Element", 2, L"TE", L"", L"Element", kToolFieldText},
      {L"Attribute", 2, L"TE", L"", L"Attribute (use ; to specify multiple attributes of this element)", kToolFieldText},
      {L"UseFilters", 0, L"ON", kConvertFilterText, kConvertFilterText, kToolFieldCheck},
  };
  return table;
}

int tConvertAttributeInEntries(tcDocument* doc, const std::vector<tcEntry*>& entries, const tcElement* element,
                               const tcAttribute* attr) {
  tcToolWarnings left;
  int changedEntries = 0;
  for (tcEntry* entry : entries) {
    std::vector<tcNode*> nodes;
    entry->FindDescendantsOfElementType(element->GetID(), nodes);
    bool due = false;
    for (const tcNode* n : nodes) due = due || !n->GetAttributeRawAsString(attr).empty();
    if (!due || !tToolRequestModify(entry, &left)) continue;
    {
      tcToolEditLock lock(doc);
      for (tcNode* n : nodes) {
        const std::wstring value = n->GetAttributeRawAsString(attr);
        if (value.empty()) continue;
        tcText* text = doc->AllocateTextNode();
        text->SetText(value);
        n->AddChildLast(text);
        n->SetAttributeRawByString(attr, L"");
      }
    }
    tToolEntryChanged(doc, entry);
    ++changedEntries;
  }
  return changedEntries;
}

bool tConvertAttributeToPCDATA(tcDocument* doc) {
  tcLog::LogStr("tConvertAttributeToPCDATA");
  if (!doc) return false;
  if (tIsODBCDocument(doc))
    tToolMessage(teReportSeverity::Warning, L"Warning: This tool is not yet fully ODBC ready - it doesn't yet check out entries or lock the "
                L"database correctly for DTD changes, use with caution. If nobody else is logged in it might be OK "
                L"but you should not proceed if other users are logged on. It is suggested you first save a .zvdict "
                L"copy and test your changes on that first.", "MESSAGETITLE_WARNING");
  const std::vector<tsToolSetting>& table = tConvertAttributeSettings();
  std::vector<std::wstring> values = tReadToolSettings(kConvertAttributeGroup, table);
  tsToolForm form = tMakeToolForm(
      L"Convert attribute to PCDATA",
      L"Enter field (e.g. ElementName::AttributeName). (Please note this tool is not yet ODBC-ready.)", table, values);
  if (!tAskToolForm(form, values)) return false;
  tWriteToolSettings(kConvertAttributeGroup, table, values);
  tcElement* element = doc->GetDTD()->FindElementByName(values[0]);
  if (!element) {
    tToolInfo(L"Element not found, cannot proceed");
    return false;
  }
  const tcAttribute* attr = element->FindAttributeByName(values[1]);
  if (!attr) {
    tToolInfo(L"Attribute not found, cannot proceed");
    return false;
  }
  if (tRequestLoadAll(doc, nullptr, true) <= 0) return false;
  bool structureChanged = false;
  if (!element->AllowsPCDATA()) {
    if (!tToolConfirm(L"We need to enable 'Allow text (PCDATA)' on this element - OK to make this change now in the "
                      L"DTD for you?",
                      "MESSAGETITLE_CONFIRM"))
      return false;
    tcToolEditLock lock(doc);
    tEnsureElementAllowsPCDATA(element);
    structureChanged = true;
  }
  const std::unique_ptr<tcProgress> busy = tToolBusy();
  std::vector<tcEntry*> work;
  for (tcEntry* entry : tCollectToolEntries(doc, tToolSections(doc, false), tStrIsTrueHelper(values[2])))
    if (entry->GetNumDescendantsOfElementType(element->GetID()) > 0 || entry->GetElement() == element)
      work.push_back(entry);
  return tConvertAttributeInEntries(doc, work, element, attr) > 0 || structureChanged;
}
