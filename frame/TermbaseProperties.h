#pragma once
// The description of a new termbase (its languages, the per-term fields
// every language gets, and five optional properties), and the edits the
// termbase properties dialog makes to it. The dialog works on a copy, so
// that Cancel leaves the caller's description as it was.
#include <string>
#include <vector>

#include "fendcore/styles/StyleTools.h"

struct tsTermbaseLanguage {
  std::wstring m_sName;  // becomes the language element's name
  std::wstring m_sCode;  // fixed value of the element's "xml:lang"
};

struct tsTermbaseField {
  std::wstring m_sName;
  bool m_bSelected = false;  // created in every new language element
  bool m_bIsTerm = false;    // holds the term
  tsStyleValues m_Style;
  int m_eType = 0;         // ATTR_CDATA
  int m_eDefaultType = 2;  // ATTRDEF_IMPLIED
  std::vector<std::wstring> m_asListValues;
};

struct tsTermbaseProperties {
  // The eight default per-term fields: Term, PartOfSpeech, Subject,
  // UsageRegister and Definition chosen; Pronunciation, Audio and Image not.
  tsTermbaseProperties();

  std::wstring m_sName;
  std::wstring m_sDescription;
  std::wstring m_sCopyright;
  std::wstring m_sURL;
  std::wstring m_sSoundPath;
  std::vector<tsTermbaseLanguage> m_aLanguages;
  std::vector<tsTermbaseField> m_aFields;
};

// Appends a language unless its name is empty or a language with the same
// name and the same code (both case-sensitive) is listed already.
bool tTermbaseAddLanguage(tsTermbaseProperties& props, const std::wstring& name, const std::wstring& code);
// Removes the languages at these positions (any order, duplicates allowed).
void tTermbaseRemoveLanguages(tsTermbaseProperties& props, std::vector<int> rows);
// Swaps language k with its neighbour k + step (step -1 or 1); false when
// either position is outside the list.
bool tTermbaseMoveLanguage(tsTermbaseProperties& props, int k, int step);

// What the languages page enables for a selection of rows.
struct tsLanguageButtons {
  bool bRemove = false;
  bool bUp = false;
  bool bDown = false;
};
tsLanguageButtons tTermbaseLanguageButtons(const std::vector<int>& selectedRows, int count);

// The languages a stress test gives every new termbase.
void tTermbaseAppendTestLanguages(tsTermbaseProperties& props);
