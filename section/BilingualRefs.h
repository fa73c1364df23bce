#pragma once
// The bilingual references of a two-section dictionary: the entries of the
// other section that the selected entry's translation equivalents name
// (exactly as headwords, or only inexactly), and the entries of the other
// section whose translation equivalents name a headword, kept in an index
// so that each selection looks up one text. GUI thread only.
#include <map>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcEntry;
class tcLanguage;

struct tsBilingualRefs {
  std::vector<tcEntry*> exact;
  std::vector<tcEntry*> inexact;
};

// For each translation-equivalent field of the section, in order, and each
// of its nodes in the entry, in order: the value (the attribute's, or the
// node's content as XML for a field of the element's text) looked up as a
// headword of the other section. Every entry appears once: an entry found
// exactly is never an inexact match too. Only what the user at work may see
// counts: a field he may not see looks up nothing, and an entry is found
// only by a headword he may see (tHeadwordShownToUser).
tsBilingualRefs tFindBilingualReferences(tcDocument* doc, const tcLanguage* section, const tcEntry* entry,
                                         const tcLanguage* other);

// The entries of a section by the text of their translation equivalents,
// built on first use; the owner clears it whenever entries change.
class tcTEIndex {
 public:
  // The entries of the other section with a translation equivalent the user
  // at work may see equal to the headword under the section's headword
  // comparison, in section order.
  std::vector<tcEntry*> Find(tcDocument* doc, const tcLanguage* other, const tcLanguage* section,
                             const std::wstring& headword);
  // Find by the entry's headword as the user at work may see it: nothing
  // where he may not see it.
  std::vector<tcEntry*> FindFor(tcDocument* doc, const tcLanguage* other, const tcLanguage* section,
                                const tcEntry* entry);
  void Clear();

 private:
  // Orders texts by the section's headword comparison.
  struct tsLess {
    const tcLanguage* section;
    bool operator()(const std::wstring& a, const std::wstring& b) const;
  };
  typedef std::multimap<std::wstring, tcEntry*, tsLess> tIndex;
  void Build(tcDocument* doc, const tcLanguage* other, const tcLanguage* section);
  const tcLanguage* m_pOther = nullptr;
  const tcLanguage* m_pSection = nullptr;
  bool m_bBuilt = false;
  // The fields the user at work might not see when it was built: their
  // values are not in it (tFieldsHiddenFromUser).
  std::vector<const tcAttribute*> m_hidden;
  // Translation-equivalent text -> entries, in section order for equal texts.
  tIndex m_Index{tsLess{nullptr}};
};
