#pragma once
// The corpus part of a section window: the section's corpus, its manager
// and its notebook page (F6), the usage examples it adds to entries, and
// its idle work (CorpusPart.cpp).
#include <functional>
#include <string>

#include "section/ui/SectionPart.h"

class wxWindow;

class wxNotebook;
class tcCorpus;
class CDlgCorpSearch;
class tcCorpusManager;
class tcEntry;
class tcNode;

class CCorpusPart : public CSectionPart {
 public:
  // makeDeferredPages: makes the window's pages left for later (the corpus
  // page among them); showPage: brings a page of the window's notebook to
  // the front.
  CCorpusPart(CSection& host, std::function<void()> makeDeferredPages, std::function<void(wxWindow*)> showPage);
  ~CCorpusPart() override;

  // Makes the corpus (once).
  void Create(wxNotebook* notebook);
  // Makes its page as the notebook's page at (once).
  void AddPage(size_t at);
  // Removes the page and frees the corpus (also done on destruction).
  void Destroy();

  // The section's corpus of texts (the corpus subsystem's object).
  tcCorpus* GetCorpus() const { return m_pCorpus; }
  // The page's search follows the selected entry (or not).
  void ToggleAutoSearch();
  // Brings the corpus page to the front and searches the corpus for text.
  void DoCorpusSearch(const std::wstring& text);

  // Usage examples: one under the selected node (or its nearest ancestor
  // that may hold one); the interchange text of the corpus tool.
  // A refusal (the right to edit entries, a field of the example the user
  // may not edit, the entry's check-out) is told in a box, or, with
  // refusal given, only put there (a script raises it).
  tcNode* AddExample(std::wstring example, const std::wstring& source, std::wstring* refusal = nullptr);
  void AddExampleFromXML(const std::wstring& xml);
  // Pastes the usage examples the corpus tool copied to the clipboard.
  void PasteExamples();
  // Adds the sentences of the page's selected rows as usage examples (the
  // command "section.corpus.add_examples", the page's Ctrl+F7).
  void AddSelectedExamples();
  // Copies the page's selected rows to the clipboard (the command
  // "section.corpus.copy", the page's Ctrl+C).
  void CopySelectedRows();
  // The page's buttons are the window's commands too, run on it through the
  // registry: "section.corpus.search" (the query box's text, or a text
  // given), "section.corpus.configure", "section.corpus.options" (the
  // "..." button), "section.corpus.pause" (while a search runs) and
  // "section.corpus.save_wordlist" (with texts in the corpus).

  // The window was resized: the page lays out its columns at idle time.
  void RequestRelayout() { m_bRelayout = true; }
  // The notebook brought page to the front.
  void OnPageSelected(wxWindow* page);
  // The section's entries were re-sorted.
  void ResortSearches();
  // The idle pass: the layout asked for, the search query following the
  // selected entry, the corpus's own work.
  void DoIdleWork();

 private:
  static void DeclareCommands(tcCommandDeclarations& d);
  std::function<void()> m_MakeDeferredPages;
  std::function<void(wxWindow*)> m_ShowPage;
  void OnDocumentEvent(tcEvent* evt, void* p1, void* p2) override;
  tcCorpus* m_pCorpus = nullptr;
  tcCorpusManager* m_pManager = nullptr;
  CDlgCorpSearch* m_pPage = nullptr;
  wxNotebook* m_pNotebook = nullptr;
  tcEntry* m_pLastEntry = nullptr;  // the entry last handed to the page
  bool m_bRelayout = false;
};
