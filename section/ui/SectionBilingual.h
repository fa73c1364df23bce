#pragma once
// The bilingual part of a section window: the references list of a
// two-section dictionary (the other section's entries that the selected
// entry's translation equivalents name) and the linked views it shows in
// the other section's window (SectionBilingual.cpp).
#include "section/BilingualRefs.h"
#include "section/ui/SectionPart.h"

class wxListCtrl;
class wxListEvent;
class wxWindow;
class tcEntry;
class tcLanguage;

class CBilingualPart : public CSectionPart {
 public:
  explicit CBilingualPart(CSection& host) : CSectionPart(host) {}

  // Creates the references list on parent (a two-section dictionary only;
  // null otherwise).
  wxListCtrl* CreateList(wxWindow* parent);
  wxListCtrl* GetList() const { return m_pBilingualRefs; }
  void RecreateBilingualRefs();
  // The window of the dictionary's other section; null when it has none.
  CSection* FindOtherSectionWindow() const;
  // Forgets the index of the other section's translation equivalents.
  void ClearTEIndex();
  // An entry goes: its rows leave the list.
  void ForgetEntry(const tcEntry* entry);
  // A row was picked: the other window selects its entry.
  void OnBilingualRefs(wxListEvent& event);

 private:
  tcLanguage* OtherSection() const;
  void ShowLinkedView(CSection* other, const tsBilingualRefs& refs);
  wxListCtrl* m_pBilingualRefs = nullptr;
  tcTEIndex m_TEIndex;
};
