#pragma once
// The title and status part of the main window: the window's title and its
// three-field status bar (messages; the logged-on user; word count, entry
// counts, server and database-cache state), View > Status bar, and the
// counts it keeps between changes with the core events that make them stale
// (StatusPart.cpp). Reached as frame->Status().
#include <wx/stopwatch.h>

#include <string>
#include <vector>

#include "frame/ui/FramePart.h"

class tcConfig;
class tcDocument;
class tcEvent;
class tcIORegistry;
class tcNode;
class wxCommandEvent;

class CStatusPart : public CFramePart {
 public:
  CStatusPart(CFrameWindow& host, tcIORegistry& formats) : CFramePart(host), m_Formats(formats) {}
  ~CStatusPart() override;

  // Reads whether the status bar is shown, binds View > Status bar and
  // follows the core events that change the counts.
  void Init();

  // The title: program, document, its state and the automatic backup's text.
  void UpdateTitle();
  // Takes the open document's data source from its IO again and updates the
  // title with it.
  void UpdateDatasourceName();
  // The open document's data source, as the title shows it.
  const std::wstring& GetDatasourceName() const { return m_sDataSourceName; }
  // Field 0.
  void SetStatusMessage(const std::wstring& text) { SetStatusTextSafe(text, 0); }
  // Makes the status bar with its three fields.
  void InitStatusBar();
  bool IsStatusBarVisible() const { return m_bStatusBarVisible; }
  // Writes a field; nothing without a status bar or such a field.
  void SetStatusTextSafe(const std::wstring& text, int field);
  // The logged-on user.
  void UpdateStatusBar1();
  // Word count, entry counts, server and database-cache state; the field
  // widens to show all of it (up to half the bar), and never narrows.
  void UpdateStatusBar2();
  // The status bar's entry count is kept between changes of the document.
  void InvalidateEntryCount() { m_nCachedEntryCount = -1; }
  // Counts again after a change, with the per-section counts text.
  long long GetEntryCount();
  // The main tick's share: the selected entry's words counted when it
  // changed, and field 2 written when due.
  void WordCountStep();

 private:
  // The formats the main window was handed.
  tcIORegistry& m_Formats;
  static void OnCoreEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  // The part's View commands, declared once for every main window.
  void DeclareCommands();
  // Shows or hides the status bar, kept in the settings (null: none).
  void OnViewStatusBar(tcConfig* settings);

  std::wstring m_sDataSourceName;
  bool m_bStatusBarVisible = true;
  wxStopWatch m_swStatusBarRefresh;
  bool m_bStatusBarRefreshPending = true;
  long long m_nCachedEntryCount = -1;
  std::wstring m_sEntryCountsText;  // tEntryCountsText, counted with m_nCachedEntryCount
  // Per section: how many entries its filter shows (-1: no filter), and
  // what that count was taken for (the filter and the list's row count).
  struct tsShownCount {
    const void* filter = nullptr;
    int rows = -1;
    long long entries = -1;
  };
  std::vector<tsShownCount> m_ShownCounts;
  // The counts of the entries the sections' filters show; true when one
  // changed since the last call.
  bool CountShownEntries(const tcDocument* doc);
  const tcNode* m_pWordCountEntry = nullptr;
  int m_nWordCount = -1;
  bool m_bWordCountStale = true;
  std::wstring m_sWordCountText;
  CStatusPart* m_pEventOwner = this;  // the owner of the core-event handlers
};
