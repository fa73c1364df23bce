#pragma once
// The bilingual part of a section window: the references list of a
// two-section dictionary (the other section's entries that the selected
// entry's translation equivalents name) and the linked views it shows in
// the other section's window (SectionBilingual.cpp). The list follows the
// selected entry and the document's changes to the references.
#include <cstddef>
#include <string>
#include <vector>

#include "section/BilingualRefs.h"
#include "section/ui/SectionPart.h"

class wxListCtrl;
class wxListEvent;
class wxSizer;
class wxWindow;
class tcAttribute;
class tcEntry;
class tcLanguage;
class tcNode;

class CPreviewPart;

class CBilingualPart : public CSectionPart {
 public:
  // preview: shows the linked view the other section's window sends.
  CBilingualPart(CSection& host, CPreviewPart& preview);

  // Creates the references list on parent, inserted into its sizer at a
  // place (a two-section dictionary only).
  void CreateList(wxWindow* parent, wxSizer* sizer, size_t place);
  // Whether the window shows the references list; its rows' texts.
  bool IsShown() const { return m_pBilingualRefs != nullptr; }
  std::vector<std::wstring> ShownTexts() const;
  void RecreateBilingualRefs();
  // The fonts of the interface for the list.
  void ApplyFonts();
  // The window of the dictionary's other section; null when it has none.
  CSection* FindOtherSectionWindow() const;
  // A row was picked: the other window selects its entry.
  void OnBilingualRefs(wxListEvent& event);
  // A field of the selected entry was edited: the references follow when
  // they read it.
  void ReferenceFieldEdited(tcNode* node, tcAttribute* attr);

 private:
  void OnDocumentEvent(tcEvent* evt, void* p1, void* p2) override;
  // An entry goes: its rows leave the list.
  void ForgetEntry(const tcEntry* entry);

  tcLanguage* OtherSection() const;
  // The bilingual part of the other section's window; null for none.
  CBilingualPart* OtherWindowPart() const;
  void ShowLinkedView(CBilingualPart& other, const tsBilingualRefs& refs);
  CPreviewPart& m_Preview;
  wxListCtrl* m_pBilingualRefs = nullptr;
  tcTEIndex m_TEIndex;
};
