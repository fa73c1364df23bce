#pragma once
// Pairing two sections entry by entry: the compare item, its class, the key
// comparison of the walk (headword, term key or node ID) and the judging of
// a pair (structural, or as formatted output text).
#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/model/Node.h"

class tcDocument;
class tcEntry;
class tcLanguage;
class tcProperties;
class tcSpecialType;
struct tsCompareSettings;

// One left entry, one right entry, or a pair of the comparison.
struct tsCompareItem {
  // 0 for a pair judged the same; a different pair holds 1 (structural) or
  // the string comparison's signed result (output text); -1 for a left
  // entry alone, 1 for a right entry alone. After a recompare whose keys no
  // longer match, the key comparison's result.
  int32_t nResult = 0;
  // Difference counts: differing, only in the left tree, only in the right
  // tree. Output text: nChanged is 1 for equal texts.
  int32_t nChanged = 0;
  int32_t nOnlyLeft = 0;
  int32_t nOnlyRight = 0;
  tcEntry* pLeft = nullptr;
  tcEntry* pRight = nullptr;
  // Two TMX or XLIFF documents compare unit by unit (CompareUnits.h): the
  // units of the item, pLeft and pRight the entries holding them.
  tcNode* pLeftUnit = nullptr;
  tcNode* pRightUnit = nullptr;
  // What each side compares: the unit, else the entry.
  const tcNode* Left() const { return pLeftUnit ? pLeftUnit : pLeft; }
  const tcNode* Right() const { return pRightUnit ? pRightUnit : pRight; }
};

enum teCompareClass {
  tCompareOnlyInCurrent = 0,
  tCompareOnlyInOther,
  tCompareDifferentOlder,  // different, the other entry not newer
  tCompareDifferentNewer,  // different, the other entry changed later
  tCompareSame,
};

// True when the left entry's changed timestamp is earlier than the right's.
bool tIsOtherNewer(const tsCompareItem& item);
teCompareClass tGetCompareClass(const tsCompareItem& item);
// Whether the view flags show the class.
bool tIsCompareClassShown(teCompareClass c, const tsCompareSettings& s);
// Row text colour of a class, as 0xRRGGBB.
uint32_t tGetCompareClassColour(teCompareClass c);
// Row background: white for a same pair, light grey otherwise.
uint32_t tGetCompareClassBackground(teCompareClass c);

// The key text of a term entry: the term (or "-") of the given attribute,
// followed by the other languages' terms " [a ; b]"; without an attribute
// the joined terms of every language of the special. A field in hidden
// (the fields the user at work may not see) counts as empty.
void BuildTermCompareString(std::wstring& out, const tcDocument* doc, const tcNode* entry,
                            const tcAttribute* termAttr, const tcSpecialType* termSpecial,
                            const std::vector<const tcAttribute*>* hidden = nullptr);

// The pairing object: how entries are keyed and the base compare context.
class tcCompareMerge {
 public:
  // EntryListCompareEntriesByNodeID and CompareAttributesByName.
  void ReadSettings(tcProperties* store);
  // Clears the term fields, then takes each termbase's term special and,
  // for the left one, the index-by attribute (its namesake on the right).
  // The fields the user at work may not see on either side count as empty
  // in the keys, the labels and the verdicts; where the key entries pair
  // by is such a field, they pair by what he may see instead (a termbase's
  // other terms, else the node IDs), and KeyNote() says so.
  void InitCompare(const tcAttribute* indexBy);
  void ClearTermFields();
  // Whether two entries pair (0) or which goes first: by node ID when the
  // setting asks for it; for termbases paired by ID, entries of one ID pair
  // and others compare by key; otherwise by key, and concepts of two
  // termbases that share a term pair (PairsBySharedTerms).
  int32_t CompareEntries(const tcLanguage* section, const tcEntry* left, const tcEntry* right) const;
  // Whether concepts that the keys leave apart pair by a term they share:
  // two termbases paired by their terms (not by the node IDs alone). A
  // term the user added, or changed in one language, leaves the concept
  // paired with its other version, shown as different.
  bool PairsBySharedTerms() const;
  // The terms an entry pairs by, each with its language (element and
  // field names, alike in both structures), sorted: every term of the
  // index-by language where one is chosen (unless allLanguages), else of
  // every language; the fields the user may not see left out.
  std::vector<std::wstring> PairingTerms(const tcEntry* entry, bool left, bool allLanguages = false) const;
  bool ShareATerm(const tcEntry* left, const tcEntry* right, bool allLanguages = false) const;
  // The key comparison: headwords by the section's sort, or term keys.
  int32_t CompareKeys(const tcLanguage* section, const tcEntry* left, const tcEntry* right) const;
  // Whether the comparison pairs by node ID: when the setting asks for it,
  // and for two termbases whose concepts share their IDs (a concept keeps
  // its ID through every version of a termbase, while its terms, and so
  // any key made of them, may change or be used by other concepts). Two
  // termbases share their IDs when most entries of one that have the ID of
  // an entry of the other hold a term of it (in the same language);
  // termbases numbered apart, whose IDs only coincide, fall back to the
  // term keys. Entries of two versions
  // without a partner of their ID pair by key.
  // Where the key is hidden from the user (PairsByNodeID), there are no
  // terms to tell and no pairing by key after the IDs: false.
  bool ShouldPairByNodeID(const std::vector<tcEntry*>& left, const std::vector<tcEntry*>& right) const;
  bool PairsByNodeID() const { return m_bByNodeID || m_bTermbaseIDs || m_bKeyHidden; }
  // What the user is told of a pairing key he may not see (empty when
  // there is none): the field and what the entries pair by instead.
  const std::wstring& KeyNote() const { return m_sKeyNote; }
  // The fields counted as empty (tFieldsHiddenInComparison of the two
  // documents, as InitCompare found them).
  const std::vector<const tcAttribute*>& HiddenFields() const { return m_aHidden; }
  // Whether the field counts as empty in this comparison.
  bool IsHidden(const tcAttribute* attribute) const;
  // The walk key of an entry of either document.
  std::wstring WalkKey(const tcEntry* entry, bool left) const;
  // The sort key of an entry (term plus the other terms).
  std::wstring SortKey(const tcEntry* entry, bool left) const;
  // A compare context for judging a pair under the settings (the hidden
  // fields ignored).
  tsCompareContext MakeContext(const tsCompareSettings& s) const;
  // Adds the hidden fields to the context's ignored fields, as the
  // verdicts ignore them.
  void IgnoreHiddenFields(tsCompareContext& ctx) const;
  // The headword as the labels show it: "-" where the user may not see it.
  std::wstring Headword(const tcEntry* entry) const;
  // The homonym number as the labels show it: 0 where the user may not see it.
  int HomonymNumber(const tcEntry* entry) const;

  bool m_bByNodeID = false;
  bool m_bTermbaseIDs = false;  // this comparison pairs the termbases by ID
  tcDocument* m_pDocLeft = nullptr;
  tcDocument* m_pDocRight = nullptr;
  tsCompareContext m_BaseContext;
  const tcAttribute* m_pTermAttrLeft = nullptr;
  const tcAttribute* m_pTermAttrRight = nullptr;
  const tcSpecialType* m_pTermSpecialLeft = nullptr;
  const tcSpecialType* m_pTermSpecialRight = nullptr;

 private:
  // Whether a field of the entry element (by its ID) counts as empty for
  // the entry.
  bool EntryFieldHidden(const tcEntry* entry, uint32_t attributeID) const;
  // Whether every field the side's term key reads counts as empty.
  bool TermKeyHidden(bool left) const;

  std::vector<const tcAttribute*> m_aHidden;
  bool m_bKeyHidden = false;  // the key is hidden: the entries pair by node ID
  std::wstring m_sKeyNote;
};

// Judges a pair into the item (verdict and counts): structurally under the
// settings, or by the formatted text of every left style set.
void tJudgePair(tsCompareItem& item, const tcCompareMerge& cm, const tsCompareSettings& s, bool outputText);
// The entry rendered as plain text once per left style set (the right
// document takes the style set of the same name when it has one), each
// rendering followed by two line ends; the left document's current style
// set is restored. The fields in hidden are left out of both.
void tRenderPairAsText(tcEntry* left, tcEntry* right, std::wstring& leftText, std::wstring& rightText,
                       const std::vector<const tcAttribute*>* hidden = nullptr);
