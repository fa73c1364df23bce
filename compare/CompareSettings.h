#pragma once
// The settings of the compare dialog. Seven are declared preferences
// ("/Compare" AttrTypesStrict and six keys of "/CompareMerge"); eight are
// view flags the dialog keeps in the settings configuration under "/Compare"
// without a declaration, each on when it is missing.
#include <string>

class tcProperties;
class wxConfigBase;

extern const wchar_t* const kCompareGroup;       // "/Compare"
extern const wchar_t* const kCompareMergeGroup;  // "/CompareMerge"

struct tsCompareSettings {
  // View flags.
  bool bShowOnlyInCurrent = true;
  bool bShowOnlyInOther = true;
  bool bShowDifferent = true;
  bool bShowDifferentNewer = true;
  bool bAutoSelect = true;
  bool bDiffCounts = true;
  bool bShowSame = true;
  bool bSameID = true;
  // Declared preferences the dialog keeps a copy of.
  bool bAttrTypesStrict = true;
  bool bCompareElementTypeIDs = true;
  bool bCompareElementTypesByName = false;
  bool bSkipDuplicateSubtrees = true;
  bool bCompareNodeIDs = false;
};

// Declares the seven preferences (each once; a stored value is kept).
void tRegisterCompareSettings(tcProperties& store);
// The eight view flags; without a configuration every flag is on.
void tReadCompareViewFlags(tsCompareSettings& s, wxConfigBase* config);
// Writes all eight flags and flushes; nothing without a configuration.
void tSaveCompareViewFlags(const tsCompareSettings& s, wxConfigBase* config);
// Reads the dialog-level preferences; AttrTypesStrict only with
// withStrictTypes (a property edit re-reads the other four).
void tReadComparePreferences(tsCompareSettings& s, tcProperties* store, bool withStrictTypes);
// Stores "/Compare" "AttrTypesStrict".
void tStoreAttrTypesStrict(tsCompareSettings& s, tcProperties* store, bool value);
