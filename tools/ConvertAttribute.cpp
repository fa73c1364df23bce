#include "tools/ConvertAttribute.h"

#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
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
      {L"Element", 2, L"TE", L"", kToolFieldText},
      {L"Attribute", 2, L"TE", L"", kToolFieldText},
      {L"UseFilters", 0, L"ON", kConvertFilterText, kToolFieldCheck},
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
    if (!due || !tToolMayChangeField(nodes[0], attr, &left) || !tToolRequestModify(entry, &left)) continue;
    const tsConceptHeadword before = tConceptHeadwordOf(entry);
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
    tToolEntryChanged(doc, entry, before);
    ++changedEntries;
  }
  return changedEntries;
}

bool tConvertAttributeToPCDATA(tcDocument* doc) {
  tcLog::LogStr("tConvertAttributeToPCDATA");
  if (!doc) return false;
  if (tIsODBCDocument(doc))
    tToolMessage(teReportSeverity::Warning, loc::Tr("TOOL_CONVERT_ATTRIBUTE_NOT_ODBC_READY"), "MESSAGETITLE_WARNING");
  const std::vector<tsToolSetting>& table = tConvertAttributeSettings();
  std::vector<std::wstring> values = tReadToolSettings(kConvertAttributeGroup, table);
  tsToolForm form = tMakeToolForm(loc::Tr("TOOL_CONVERT_ATTRIBUTE_TITLE"), loc::Tr("TOOL_CONVERT_ATTRIBUTE_PROMPT"),
                                  kConvertAttributeGroup, table, values);
  if (!tAskToolForm(form, values)) return false;
  tWriteToolSettings(kConvertAttributeGroup, table, values);
  tcElement* element = doc->GetDTD()->FindElementByName(values[0]);
  if (!element) {
    tToolInfo(loc::Tr("TOOL_ELEMENT_NOT_FOUND_CANNOT_PROCEED"));
    return false;
  }
  const tcAttribute* attr = element->FindAttributeByName(values[1]);
  if (!attr) {
    tToolInfo(loc::Tr("TOOL_ATTRIBUTE_NOT_FOUND_CANNOT_PROCEED"));
    return false;
  }
  const std::wstring locked = tToolFieldRunRefusal(doc, element, attr);
  if (!locked.empty()) {
    tToolMessage(teReportSeverity::Warning, locked, "MESSAGETITLE_WARNING");
    return false;
  }
  if (tRequestLoadAll(doc, nullptr, true) <= 0) return false;
  bool structureChanged = false;
  if (!element->AllowsPCDATA()) {
    if (!tToolConfirm(loc::Tr("TOOL_CONVERT_ATTRIBUTE_ALLOW_PCDATA"), "MESSAGETITLE_CONFIRM"))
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
