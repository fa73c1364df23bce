/*
 * Fills and empties the shared map of markup key tables, which is keyed by document pointer with
 * null for the defaults, and applies a built-in preset to documents recognised by title. The
 * preset gives the first section an automatic sort and then the document its own key table. Tables
 * are found by address, so a closed document's table has to be dropped, or a later document at
 * that address would seem to have one already.
 */
#include "frame/MarkupKeys.h"

#include "common/EditLogic.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/sort/AutoSort.h"

namespace {
// The preset's element type and the fields its entries sort by, in order
// of precedence.
const wchar_t* const kPresetElement = L"Sense";
const wchar_t* const kPresetSortFields[] = {L"Homonym", L"SenseNumber", L"SubsenseNumber", L"Order", L"Label"};

tsMarkupKey CtrlKey(int code, bool shift) {
  tsMarkupKey key;
  key.nKeyCode = code;
  key.bCtrl = true;
  key.bShift = shift;
  return key;
}
}  // namespace

void tInstallDefaultMarkupKeys() {
  tMarkupKeyTables()[nullptr].clear();
  tFillDefaultMarkupKeys();
}

// Null is the key of the default table, so the check keeps a null document from erasing the
// defaults.
void tRemoveDocumentMarkupKeys(const tcDocument* doc) {
  if (doc) tMarkupKeyTables().erase(doc);
}

const std::vector<std::wstring>& tOutsideDictionaryTitles() {
  static const std::vector<std::wstring> titles = {L"Dictionary of the Older Marsh Dialects"};
  return titles;
}

bool tIsOutsideDictionary(const tcDocument* doc) {
  const tcDictionary* root = doc ? doc->GetDictionary() : nullptr;
  if (!root) return false;
  const std::wstring title = root->GetDatabaseName();
  for (const std::wstring& t : tOutsideDictionaryTitles())
    if (t == title) return true;
  return false;
}

bool tAddOutsideDictionaryMarkupKeys(const tcDocument* doc) {
  if (!doc) return false;
  auto& tables = tMarkupKeyTables();
  // Asked with count, since indexing the map would create an empty table. A table that is present
  // but empty also blocks the preset.
  if (tables.count(doc)) return false;
  struct tsKey {
    int code;
    bool shift;
    const wchar_t* before;
    const wchar_t* after;
  };
  const tsKey keys[] = {{66, false, L"<b>", L"</b>"},     {73, false, L"<i>", L"</i>"}, {75, false, L"<scap>", L"</scap>"},
                        {79, true, L"<sub>", L"</sub>"},  {82, true, L"<sup>", L"</sup>"},
                        {78, true, L"<n>", L"</n>"},      {72, true, L"<hid>", L"</hid>"}};
  tcMarkupKeyTable& table = tables[doc];
  for (const tsKey& k : keys) table[CtrlKey(k.code, k.shift)] = {k.before, k.after};
  return true;
}

bool tApplyOutsideDictionaryPreset(tcDocument* doc) {
  if (!tIsOutsideDictionary(doc)) return false;
  tcLanguage* first = doc->GetSection(0);
  // Without a first section the sorting is skipped, but the keys below are still added and the
  // result is still true.
  if (tcAutoSortManager* manager = first ? tGetDocAutoSortManager(doc) : nullptr) {
    auto* config = new tcNodeAutoSortConfig();
    tcElement* element = first->GetSectionSort() ? doc->GetDTD()->FindElementByName(kPresetElement) : nullptr;
    // Comparisons are added in the order of the field list, so a field the structure lacks drops
    // out without disturbing the precedence of the rest.
    if (element)
      for (const wchar_t* name : kPresetSortFields)
        if (tcAttribute* attr = element->FindAttributeByName(name)) {
          auto* cmp = new tcNodeCmpAttr();
          cmp->Init(attr, first->GetSectionSort());
          config->AddElementCmp(element, cmp);
        }
    manager->SetAutoSortConfig(first, config);
  }
  tAddOutsideDictionaryMarkupKeys(doc);
  return true;
}
