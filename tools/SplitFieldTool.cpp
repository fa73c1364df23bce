/*
 * Asks for a field, a delimiter and options in a form, then has tSplitField cut the values entry
 * by entry. The settings table fixes the position of each value, and the code addresses them by
 * index. Names typed by the user are resolved against the structure before an entry is touched. An
 * unknown source element or attribute ends the run, while an unknown replacement is told and the
 * run goes on without it.
 */
#include "tools/SplitFieldTool.h"

#include "common/Services.h"
#include "common/SplitField.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "tools/ToolCommon.h"

namespace {
const wchar_t* const kSplitFieldToolGroup = L"/SplitField";

// Without user interaction the message service writes it to the log.
}  // namespace

// The order of the rows is a contract with SplitField, which reads values[0] to values[8] by
// position. A row put in between shifts the ones after it, among them the flags at 6 to 8.
const std::vector<tsToolSetting>& tSplitFieldSettings() {
  static const std::vector<tsToolSetting> table = {
      {L"Element", 2, L"TE", L"", kToolFieldText},
      {L"Attribute", 2, L"TE", L"", kToolFieldText},
      {L"SplitAt", 2, L",", L"", kToolFieldText},
      {L"IgnoreIfMatchRegEx", 2, L"", L"", kToolFieldText},
      {L"ElemReplace", 2, L"", L"", kToolFieldText},
      {L"AttrReplace", 2, L"", L"", kToolFieldText},
      {L"CreateChildElement", 0, L"0",
       L"[Optional] If true, create new child element instead of replacing the element", kToolFieldFlagText},
      {L"SkipBracketed", 0, L"0",
       L"[Optional] If true, do not split at the split string when it is inside brackets", kToolFieldFlagText},
      {L"SkipQuoted", 0, L"0",
       L"[Optional] If true, do not split at the split string when it is inside quotes", kToolFieldFlagText},
  };
  return table;
}

// The text is compared exactly, so "False", "no" and an empty text count as on.
bool tSplitFieldFlag(const std::wstring& text) { return text != L"0" && text != L"false"; }

bool tSplitFieldSources(const tcElement* element, const std::wstring& text, std::vector<tcAttribute*>& fields,
                        std::wstring* missing) {
  fields.clear();
  auto take = [&](const std::wstring& name) {
    if (name.empty()) {
      fields.push_back(nullptr);
      return true;
    }
    tcAttribute* a = element ? element->FindAttributeByName(name) : nullptr;
    if (!a) {
      if (missing) *missing = name;
      return false;
    }
    fields.push_back(a);
    return true;
  };
  std::wstring rest = text;
  // Each semicolon closes a name, and after the last one only a non-empty remainder is taken.
  // "A;B" gives A and B, ";A" gives null and A, "A;" gives just A, and an empty text falls through
  // to the single null added below.
  for (size_t semi = rest.find(L';'); semi != std::wstring::npos; semi = rest.find(L';')) {
    if (!take(rest.substr(0, semi))) return false;
    rest = rest.substr(semi + 1);
  }
  if (!rest.empty() && !take(rest)) return false;
  if (fields.empty()) fields.push_back(nullptr);
  return true;
}

bool SplitField(tcDocument* doc) {
  if (!doc) return false;
  const std::vector<tsToolSetting>& table = tSplitFieldSettings();
  std::vector<std::wstring> values = tReadToolSettings(kSplitFieldToolGroup, table);
  tsToolForm form =
      tMakeToolForm(loc::Tr("TOOL_SPLIT_FIELD_TITLE"), loc::Tr("TOOL_SPLIT_FIELD_PROMPT"),
                    kSplitFieldToolGroup, table, values);
  if (!tAskToolForm(form, values)) return false;
  // The flags are stored in one form: a typed "true" goes back to the settings as "1", and the
  // tests below need only compare with "1".
  for (size_t i = 6; i < 9; ++i) values[i] = tSplitFieldFlag(values[i]) ? L"1" : L"0";
  tWriteToolSettings(kSplitFieldToolGroup, table, values);
  const bool createChild = values[6] == L"1", skipBracketed = values[7] == L"1", skipQuoted = values[8] == L"1";

  tcDTD* dtd = doc->GetDTD();
  tcElement* element = dtd->FindElementByName(values[0]);
  if (!element) {
    tToolInfo(loc::Tr("TOOL_ELEMENT_NOT_FOUND"));
    return false;
  }
  tcElement* replaceElement = dtd->FindElementByName(values[4]);
  tcAttribute* replaceAttr = nullptr;
  if (replaceElement) {
    replaceAttr = replaceElement->FindAttributeByName(values[5]);
    if (!replaceAttr && !values[5].empty()) {
      tToolInfo(loc::Tr("TOOL_SPLIT_FIELD_NO_REPLACE_ATTRIBUTE"));
      // Dropping the element too keeps tSplitField from getting a replacement whose attribute the
      // user named but the structure lacks.
      replaceElement = nullptr;
    }
  } else if (!values[4].empty()) {
    tToolInfo(loc::Tr("TOOL_SPLIT_FIELD_NO_REPLACE_ELEMENT"));
  }
  kwLog(L"SplitField: %ls,%ls,%ls,%ls,%ls", values[0].c_str(), values[1].c_str(), values[2].c_str(),
        values[3].c_str(), values[4].c_str());
  std::vector<tcAttribute*> fields;
  if (!tSplitFieldSources(element, values[1], fields)) {
    tToolInfo(loc::Tr("TOOL_ATTRIBUTE_NOT_FOUND"));
    return false;
  }
  // Declared before the busy notice, so that the entries left are told once
  // the notice is gone.
  tcToolWarnings left;
  const std::unique_ptr<tcProgress> busy = tToolBusy();
  int split = 0;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    for (tcEntry* entry : tCollectToolEntries(doc, {doc->GetSection(s)}, true)) {
      // The stamp tells whether this entry's turn changed the document. The result of tSplitField
      // is a separate matter and only decides about the warning.
      const uintptr_t stamp = doc->GetChangeStamp();
      tcToolEditLock lock(doc);
      if (!tSplitField(doc, entry, element, fields, values[2], values[3], replaceElement, replaceAttr, skipBracketed,
                       skipQuoted, createChild)) {
        left.Add(loc::TrFill("TOOL_SPLIT_FIELD_NOT_SPLIT", {entry->GetLemmaSignL()}));
      }
      if (doc->GetChangeStamp() != stamp) ++split;
    }
  }
  kwLog(L"SplitField: %d entries changed", split);
  return split > 0;
}
