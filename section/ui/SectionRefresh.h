#pragma once
// The refresh part of a section window: the requests other code makes for
// deferred work (preview, list, panes, word count), the refreshes done at
// once, and the idle pass that does the deferred work (SectionRefresh.cpp).
#include "fendcore/work/Locks.h"
#include "section/ui/SectionPart.h"

class tcEntry;
class tcNode;
class wxIdleEvent;

class CRefreshPart : public CSectionPart {
 public:
  explicit CRefreshPart(CSection& host) : CSectionPart(host) {}
  ~CRefreshPart() override;

  // Rebuilds the list (selecting the entry again at idle time) and the
  // reference cache; the panes follow the selected node.
  void RefreshEverything();
  // The preview is built again at idle time.
  void RefreshPreview() { m_bRefreshPreview = true; }
  bool PreviewRebuildPending() const { return m_bRefreshPreview; }
  // The tree view and bilingual list now, the preview and list at idle time.
  void RefreshWindow() { RefreshControls(true, true, false, true); }
  // Tree, bilingual references, attribute panes and preview when asked; the
  // list is always redrawn.
  void RefreshControls(bool tree, bool linked, bool attributes, bool preview);
  // The entry changed (content: a real content change): marked, its rows,
  // tree, references, panes, preview, list and document.
  void RefreshControls(tcEntry* entry, bool content);
  // The preview follows a change of the node of the selected entry.
  void PreviewRefreshEntryTmp(tcNode* node, bool alsoList);
  // Builds and shows the normal preview page now.
  void ShowDefaultPreviewPage();
  void CheckIfShouldAutoSortElement(tcNode* node);
  void UpdateSectionUIIfEntryChanged(tcEntry* entry, int code);
  void RefreshAfterEntryChanged(tcEntry* entry);
  // A pane's preferences changed: the pane is read again and rebuilt.
  void ApplySettingsChange_AttributesWindow();
  void ApplySettingsChange_TreeView();
  // The word count follows at the next idle pass.
  void RequestWordCount() { m_bWordCount = true; }
  // The selected entry's word count, -1 before the idle pass counted.
  int GetWordCount() const { return m_nWordCount; }
  // Preview pages built by the idle pass since the window was made.
  int GetPreviewBuildCount() const { return m_nPreviewBuilds; }
  // The attribute panes are rebuilt at the next idle pass.
  void RebuildAttributesAtIdle() { m_bRebuildAttributes = true; }
  // After a save (any thread): the idle pass refreshes texts and marks.
  void OnDocumentSaved();
  // The idle pass's saved-document work.
  void DoUIHandlingForDocumentWasSaved();

  void OnIdle(wxIdleEvent& event);
  // Does the deferred work now (the idle handler calls it).
  void DoIdleWork();
  // Whether the idle handler is running (the window must not go meanwhile).
  bool InIdle() const { return m_nInIdle != 0; }

 private:
  bool m_bRefreshPreview = false;
  bool m_bRebuildAttributes = false;
  bool m_bWordCount = false;
  int m_nWordCount = -1;
  int m_nPreviewBuilds = 0;
  int m_nInIdle = 0;
  tcMutex m_Mutex;
  bool m_bDocumentSaved = false;  // under m_Mutex
};
