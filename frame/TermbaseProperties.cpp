/*
 * Builds the starting description of a new termbase and applies edits to its language list. The
 * constructor fills m_aFields once with the default fields, while m_aLanguages starts empty and is
 * changed by the free functions, which work directly on the properties passed in. Languages are
 * addressed by their position in that vector, so a removal or a swap changes what a row number
 * held elsewhere refers to. The button rule reads no properties: it needs just the selected rows
 * and the language count, which must match the list as it stands.
 */
#include "frame/TermbaseProperties.h"

#include <algorithm>
#include <utility>

#include "fendcore/dtd/DTD.h"

namespace {
// Leaves the style, the list values and m_bIsTerm at their defaults; the constructor fills these
// in on the returned copy before pushing it.
tsTermbaseField Field(const wchar_t* name, bool selected, int type = ATTR_CDATA, int defType = ATTRDEF_IMPLIED) {
  tsTermbaseField f;
  f.m_sName = name;
  f.m_bSelected = selected;
  f.m_eType = type;
  f.m_eDefaultType = defType;
  return f;
}

void Around(tsStyleValues& s, const wchar_t* outer, const wchar_t* before, const wchar_t* after) {
  s.sBeforeO = outer;
  s.sBeforeI = before;
  s.sAfterI = after;
}
}  // namespace

tsTermbaseProperties::tsTermbaseProperties() {
  tsTermbaseField term = Field(L"Term", true);
  term.m_bIsTerm = true;
  term.m_Style.fSize = 11;
  term.m_Style.nB = 1;
  m_aFields.push_back(term);

  tsTermbaseField pos = Field(L"PartOfSpeech", true, ATTR_LISTN);
  pos.m_Style.nI = 1;
  Around(pos.m_Style, L" ", L"(", L")");
  pos.m_asListValues = {L"noun",        L"verb",        L"pronoun",      L"adjective", L"adverb",
                        L"preposition", L"conjunction", L"interjection", L"other"};
  m_aFields.push_back(pos);

  tsTermbaseField subject = Field(L"Subject", true, ATTR_LISTN);
  Around(subject.m_Style, L" ", L"[", L"]");
  m_aFields.push_back(subject);

  tsTermbaseField usage = Field(L"UsageRegister", true, ATTR_LISTN);
  Around(usage.m_Style, L" ", L"(", L")");
  usage.m_asListValues = {L"slang", L"vulgar", L"informal", L"formal"};
  m_aFields.push_back(usage);

  tsTermbaseField definition = Field(L"Definition", true);
  definition.m_Style.fSize = 9;
  definition.m_Style.sBeforeO = L" ";
  m_aFields.push_back(definition);

  tsTermbaseField pronunciation = Field(L"Pronunciation", false);
  Around(pronunciation.m_Style, L" ", L"[", L"]");
  m_aFields.push_back(pronunciation);

  // Audio and Image keep the plain ATTR_CDATA type; what marks them as files is the default type,
  // ATTRDEF_SOUNDFILE here and ATTRDEF_IMAGEFILE below.
  m_aFields.push_back(Field(L"Audio", false, ATTR_CDATA, ATTRDEF_SOUNDFILE));

  tsTermbaseField image = Field(L"Image", false, ATTR_CDATA, ATTRDEF_IMAGEFILE);
  image.m_Style.sBeforeO = L"%n";
  m_aFields.push_back(image);
}

bool tTermbaseAddLanguage(tsTermbaseProperties& props, const std::wstring& name, const std::wstring& code) {
  if (name.empty()) return false;
  // Name and code must both match to count as a duplicate, so English/en and English/en-gb can
  // stand side by side.
  for (const tsTermbaseLanguage& l : props.m_aLanguages)
    if (l.m_sName == name && l.m_sCode == code) return false;
  props.m_aLanguages.push_back({name, code});
  return true;
}

// Takes the rows by value because it sorts and trims its own copy. Rows {2, 0, 2} become {0, 2},
// and position 2 is erased before position 0.
void tTermbaseRemoveLanguages(tsTermbaseProperties& props, std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Going from the highest row down keeps the remaining positions valid, since an erase shifts
  // only what follows it. Rows outside the list are skipped.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (*it >= 0 && *it < (int)props.m_aLanguages.size()) props.m_aLanguages.erase(props.m_aLanguages.begin() + *it);
}

bool tTermbaseMoveLanguage(tsTermbaseProperties& props, int k, int step) {
  const int n = (int)props.m_aLanguages.size();
  const int other = k + step;
  // A step of 0 is refused too, so true means that the order really was changed.
  if (k < 0 || k >= n || other < 0 || other >= n || other == k) return false;
  std::swap(props.m_aLanguages[k], props.m_aLanguages[other]);
  return true;
}

tsLanguageButtons tTermbaseLanguageButtons(const std::vector<int>& selectedRows, int count) {
  tsLanguageButtons b;
  // With no row or several rows selected, all three buttons stay off.
  if (selectedRows.size() != 1) return b;
  const int k = selectedRows[0];
  if (k < 0 || k >= count) return b;
  b.bRemove = true;
  // With three languages, row 0 gets Down but not Up, row 2 gets Up but not Down; a single
  // language can only be removed.
  b.bUp = k > 0;
  b.bDown = k < count - 1;
  return b;
}

// Appends directly, without the duplicate check of tTermbaseAddLanguage, so languages already
// listed stay and a second call lists these again.
void tTermbaseAppendTestLanguages(tsTermbaseProperties& props) {
  const std::pair<const wchar_t*, const wchar_t*> kLanguages[] = {
      {L"English", L"en"},  {L"French", L"fr"}, {L"IsiZulu", L"zu"},        {L"Afrikaans", L"af"}, {L"Catalan", L"ca"},
      {L"Arabic", L"ar"},   {L"Br", L"oc"},     {L"Portuguese_Br", L"pt-br"}, {L"galician", L"gl"}};
  for (const auto& l : kLanguages) props.m_aLanguages.push_back({l.first, l.second});
}
