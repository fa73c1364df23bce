#include "tools/CopyField.h"

#include <wx/stopwatch.h>

#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/StyleLookups.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "tools/ToolCommon.h"

namespace {
const wchar_t* const kCopyFieldGroup = L"/CopyField";
const wchar_t* const kCopyFilterText =
    L"Apply only to entries that pass the current filter, if any (if no filter, applies to all entries)";
const wchar_t* const kSectionText =
    L"If document has multiple 'sections', apply to current section only (otherwise, apply to all sections)";
const wchar_t* const kAppendText = L"If the target attribute has a value, append to existing value instead of skipping";
}  // namespace

const std::vector<tsToolSetting>& tCopyFieldSettings() {
  static const std::vector<tsToolSetting> table = {
      {L"Element", 2, L"Lemma", L"", kToolFieldText},
      {L"Attribute", 2, L"LemmaSign", L"", kToolFieldText},
      {L"CopyFromQuery1", 2, L"", L"", kToolFieldText},
      {L"CopyFromQuery2", 2, L"", L"", kToolFieldText},
      {L"CopyFromQuery3", 2, L"", L"", kToolFieldText},
      {L"RegexExtract", 2, L"", L"", kToolFieldText},
      {L"ConditionQuery", 2, L"", L"", kToolFieldText},
      {L"ConditionMatch", 2, L"", L"", kToolFieldText},
      {L"TryAddListItemsToDTD", 0, L"1",
       L"Attempt to add new list items to DTD, if possible (unless user has DTD edit privilege restriction; also, "
       L"this may not yet be supported on ODBC)",
       kToolFieldCheck},
      {L"UseFilters", 0, L"ON", kCopyFilterText, kToolFieldCheck},
      {L"CurrentSectionOnly", 0, L"ON", kSectionText, kToolFieldCheck},
      {L"AppendIfValueExists", 0, L"OFF", kAppendText, kToolFieldCheck},
  };
  return table;
}

std::wstring tCopyFieldValue(const tcNode* node, const tcEntry* entry, const std::vector<std::wstring>& queries,
                             const std::wstring& extract) {
  // A field the user may not see reads as no value: nothing of it is
  // copied into one he may.
  const tQueryFieldHidden hidden = tQueryHiddenFromUser(tGetNodeDoc(node ? node : entry));
  std::wstring value;
  for (const std::wstring& q : queries) {
    if (!value.empty()) break;
    value = tQuery(node, q, hidden);
    if (value.empty()) value = tQuery(entry, q, hidden);
  }
  if (!value.empty() && !extract.empty()) {
    std::wstring cut;
    for (const tcMatch& m : tRegSearch(value, extract, true))
      for (int j = 1; j < m.GetNumSubmatches(); ++j) cut += m.GetSubmatch(j).GetStrW();
    value = cut;
  }
  return value;
}

bool tCopyField(tcDocument* doc, tcEntry* entry, tcNode* node, const tcElement* element, const tcAttribute* attr,
                const std::vector<std::wstring>& queries, const std::wstring& extract,
                const std::wstring& conditionQuery, const std::wstring& conditionMatch, bool addListItems,
                bool append, tcToolWarnings* left) {
  if (!node || !node->GetElement()) return true;
  for (int i = 0; i < node->GetNumChildren(); ++i) {
    tcNode* child = node->GetChild(i);
    if (child && child->GetElement() &&
        !tCopyField(doc, entry, child, element, attr, queries, extract, conditionQuery, conditionMatch, addListItems,
                    append, left))
      return false;
  }
  if (node->GetElement() != element) return true;
  if (!conditionQuery.empty() &&
      tRegSearch(tQuery(node, conditionQuery, tQueryHiddenFromUser(doc)), conditionMatch, true).empty())
    return true;
  const std::wstring current = node->GetAttributeDisplayAsString(attr, L"");
  if (!current.empty() && !append) return true;
  const std::wstring value = tCopyFieldValue(node, entry, queries, extract);
  if (value.empty()) return true;
  if (!tToolMayChangeField(node, attr, left) || !tToolRequestModify(entry, left)) return false;
  const tsConceptHeadword before = tConceptHeadwordOf(entry);
  const std::wstring text = append && !current.empty() ? current + value : value;
  {
    tcToolEditLock lock(doc);
    // With addListItems, list values the structure lacks are added to its list.
    node->SetAttributeDisplayByString(attr, text, addListItems, L",");
  }
  tToolEntryChanged(doc, node, before);
  return true;
}

// Compares the tenths completed after k and after k - 1 entries, with k counted from 1. With n =
// 20, k = 1 gives 0 and 0, so no dot, and k = 2 gives 1 and 0, so a dot. With n = 4 each entry
// gets one. The first test also prevents a division by zero.
bool tToolProgressDot(int k, int n) {
  if (n <= 0) return false;
  return static_cast<int>(static_cast<float>(k) * 10.0f / n) != static_cast<int>(static_cast<float>(k - 1) * 10.0f / n);
}

bool Tools_CopyField(tcDocument* doc) {
  tcLog::LogStr("Tools_CopyField");
  if (!doc || !tToolHost().CanEditEntries(doc)) return false;
  const std::vector<tsToolSetting>& table = tCopyFieldSettings();
  std::vector<std::wstring> values = tReadToolSettings(kCopyFieldGroup, table);
  tsToolForm form = tMakeToolForm(loc::Tr("TOOL_COPY_FIELD_TITLE"), loc::Tr("TOOL_COPY_FIELD_PROMPT"),
                                  kCopyFieldGroup, table, values);
  form.helpPage = g_AppFolders.sDataPath + L"help.html#copyfield";
  if (!tAskToolForm(form, values)) return false;
  tcLog::LogStr("COPYFIELD_SETTINGS:");
  tLogToolFields(form, values);
  tWriteToolSettings(kCopyFieldGroup, table, values);

  const tcElement* element = doc->GetDTD()->FindElementByName(values[0]);
  const tcAttribute* attr = element ? element->FindAttributeByName(values[1]) : nullptr;
  if (!element || !attr) return false;
  const std::wstring locked = tToolFieldRunRefusal(doc, element, attr);
  if (!locked.empty()) {
    tToolMessage(teReportSeverity::Warning, locked, "MESSAGETITLE_WARNING");
    return false;
  }
  const std::vector<std::wstring> queries = {values[2], values[3], values[4]};
  bool addListItems = tStrIsTrueHelper(values[8]);
  const bool useFilters = tStrIsTrueHelper(values[9]);
  const bool currentOnly = tStrIsTrueHelper(values[10]);
  const bool append = tStrIsTrueHelper(values[11]);

  if (tRequestLoadAll(doc, nullptr, true) <= 0) return false;
  const std::unique_ptr<tcProgress> busy = tToolBusy();
  const std::vector<tcEntry*> work = tCollectToolEntries(doc, tToolSections(doc, currentOnly), useFilters);
  const uintptr_t stamp = doc->GetChangeStamp();
  if (addListItems && !tToolHost().UserHasPrivilege(100, doc)) {
    tToolMessage(teReportSeverity::Warning,
                 loc::Tr("TOOL_COPY_FIELD_NO_LIST_ITEMS_PRIVILEGE"),
                 "MESSAGETITLE_WARNING");
    addListItems = false;
  } else if (addListItems && (GetIOFlags(tDocumentIO(doc)) & IOFLAG_NETWORK)) {
    tToolMessage(teReportSeverity::Warning,
                 loc::Tr("TOOL_COPY_FIELD_NO_LIST_ITEMS_ODBC"),
                 "MESSAGETITLE_WARNING");
    addListItems = false;
  }
  tcToolWarnings left;
  wxStopWatch watch;
  kwLogN(L"<%ls>", L"COPYFIELD");
  const int n = static_cast<int>(work.size());
  for (int k = 1; k <= n; ++k) {
    tcEntry* entry = work[k - 1];
    tCopyField(doc, entry, entry, element, attr, queries, values[5], values[6], values[7], addListItems, append,
               &left);
    if (tToolProgressDot(k, n)) kwLogN(L".");
  }
  kwLog(L"<~%ls:%d,%d>", L"COPYFIELD", static_cast<int>(watch.Time()), static_cast<int>(watch.TimeInMicro().GetValue()));
  return doc->GetChangeStamp() != stamp;
}
