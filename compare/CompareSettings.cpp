/*
 * Moves the compare dialog's settings between a tsCompareSettings and two stores. View flags go
 * through wxConfigBase by way of one table that reading and saving share, while the comparison
 * preferences go through tcProperties, where they must first be declared with a type, a default
 * and a help text. Both routes accept a null store: the view flags then all become true, and the
 * preferences keep the values the struct already has. Reading and saving view flags leave the
 * configuration's current path at the compare group.
 */
#include "compare/CompareSettings.h"

#include <wx/config.h>

#include "fendcore/props/Properties.h"

// A const at namespace scope is private to its source file by default. The extern declarations in
// the included header give these two external linkage, so the include has to stay above them.
const wchar_t* const kCompareGroup = L"/Compare";
const wchar_t* const kCompareMergeGroup = L"/CompareMerge";

namespace {

// Pairs a configuration key with a pointer to the member it fills, so s.*f.flag reaches the right
// field. For the row ShowSame that is s.bShowSame. A new view flag needs a field and one row in
// the table; the loops then pick it up.
struct tsViewFlag {
  const wchar_t* key;
  bool tsCompareSettings::*flag;
};
// The order in which the flags are written.
const tsViewFlag kViewFlags[] = {
    {L"ShowOnlyInCurrent", &tsCompareSettings::bShowOnlyInCurrent},
    {L"ShowOnlyInOther", &tsCompareSettings::bShowOnlyInOther},
    {L"ShowDifferent", &tsCompareSettings::bShowDifferent},
    {L"ShowDifferentNewer", &tsCompareSettings::bShowDifferentNewer},
    {L"AutoSelect", &tsCompareSettings::bAutoSelect},
    {L"DiffCounts", &tsCompareSettings::bDiffCounts},
    {L"ShowSame", &tsCompareSettings::bShowSame},
    {L"SameID", &tsCompareSettings::bSameID},
};

}  // namespace

void tRegisterCompareSettings(tcProperties& store) {
  store.AddProperty(tTYPE_BOOL, kCompareGroup, L"AttrTypesStrict", L"true",
                    L"Strict attribute data type comparison (if attribute data types differ, regard as different)",
                    tMETATYPE_UNSPECIFIED);
  // This key and EntryListCompareEntriesByNodeID are declared here, but tReadComparePreferences
  // does not copy them into tsCompareSettings.
  store.AddProperty(tTYPE_BOOL, kCompareMergeGroup, L"CompareAttributesByName", L"OFF",
                    L"[beta] Ignore attribute order; compare attributes by name instead of the stricter default that "
                    L"uses attribute order. This can be useful if compared elements don't have the same number of "
                    L"attributes, or if they're in a different order.",
                    tMETATYPE_UNSPECIFIED);
  store.AddProperty(tTYPE_BOOL, kCompareMergeGroup, L"CompareElementTypeIDs", L"true",
                    L"If element descriptor IDs are different, regard as different. By default, usually the element "
                    L"IDs are compared instead of the name - it is a good idea to have at least one of "
                    L"CompareElementTypeIDs or CompareElementTypesByName set to true. (default: true)",
                    tMETATYPE_UNSPECIFIED);
  store.AddProperty(tTYPE_BOOL, kCompareMergeGroup, L"CompareElementTypesByName", L"false",
                    L"If element names are different, regard as different. By default, usually the element IDs are "
                    L"compared instead of the name - it is a good idea to have at least one of CompareElementTypeIDs "
                    L"or CompareElementTypesByName set to true. (default: false)",
                    tMETATYPE_UNSPECIFIED);
  store.AddProperty(tTYPE_BOOL, kCompareMergeGroup, L"CompareNodeIDs", L"false",
                    L"If element node instance IDs are different, regard as different (default: false)",
                    tMETATYPE_UNSPECIFIED);
  store.AddProperty(
      tTYPE_BOOL, kCompareMergeGroup, L"EntryListCompareEntriesByNodeID", L"0",
      L"[Advanced] Compare entries in the entry list by the unique node ID of each entry instead of by headword; this "
      L"can help to create a 'stable' compare/merge entry list if doing data remodelling work that affects the entry "
      L"headword. For Nomyra documents this is effectively always ON. Note this doesn't actually sort the list by "
      L"entry node ID - it embarks from the original order, and merely compares by node ID. (default: OFF)",
      tMETATYPE_UNSPECIFIED);
  store.AddProperty(tTYPE_BOOL, kCompareMergeGroup, L"SkipDuplicateSubtreesDuringMerge", L"true",
                    L"Attempt to smartly skip duplicate sub-trees during merge. If this is true you may occasionally "
                    L"lose 'legitimate' subtree duplicates; if false, you may end up with extra duplicate subtrees "
                    L"during merge (in which case you won't lose data, but it may be an extra inconvenience to remove "
                    L"these) (default: true)",
                    tMETATYPE_UNSPECIFIED);
}

void tReadCompareViewFlags(tsCompareSettings& s, wxConfigBase* config) {
  // Without a configuration the flags are set to true outright, whatever the struct held before.
  if (!config) {
    for (const tsViewFlag& f : kViewFlags) s.*f.flag = true;
    return;
  }
  config->SetPath(kCompareGroup);
  for (const tsViewFlag& f : kViewFlags) {
    bool value = true;
    // Read returns false when the key is missing, and the flag is then on. A stored false is
    // found, returns true and is kept.
    if (!config->Read(f.key, &value, true)) value = true;
    s.*f.flag = value;
  }
}

void tSaveCompareViewFlags(const tsCompareSettings& s, wxConfigBase* config) {
  if (!config) return;
  config->SetPath(kCompareGroup);
  for (const tsViewFlag& f : kViewFlags) config->Write(f.key, s.*f.flag);
  // Flush writes the changes out now instead of leaving them to a later flush or to the
  // destruction of the object.
  config->Flush();
}

void tReadComparePreferences(tsCompareSettings& s, tcProperties* store, bool withStrictTypes) {
  if (!store) return;
  // With withStrictTypes false, the value in the struct stays as it is, even if the store holds
  // another one.
  if (withStrictTypes) s.bAttrTypesStrict = store->GetBool(kCompareGroup, L"AttrTypesStrict", true);
  // The fallbacks here repeat the defaults declared in tRegisterCompareSettings and the
  // initialisers of tsCompareSettings. Change a default in all three places, or the result will
  // depend on which one applies.
  s.bCompareElementTypeIDs = store->GetBool(kCompareMergeGroup, L"CompareElementTypeIDs", true);
  s.bCompareElementTypesByName = store->GetBool(kCompareMergeGroup, L"CompareElementTypesByName", false);
  s.bSkipDuplicateSubtrees = store->GetBool(kCompareMergeGroup, L"SkipDuplicateSubtreesDuringMerge", true);
  s.bCompareNodeIDs = store->GetBool(kCompareMergeGroup, L"CompareNodeIDs", false);
}

void tStoreAttrTypesStrict(tsCompareSettings& s, tcProperties* store, bool value) {
  // The struct is updated first and in any case, so without a store the choice still holds for as
  // long as this struct lives.
  s.bAttrTypesStrict = value;
  if (store) store->SetBool(kCompareGroup, L"AttrTypesStrict", value);
}
