#pragma once
// The tool windows part of the main window: find and replace,
// administration, the localisation editor, multi-document search, the
// word-processor integration, the character helper and the styles dialog,
// each kept while it is open; the statistics and error check over every
// section window and the word counts; the commands that open them
// (ToolWindowsPart.cpp, WordCount.cpp). Reached as frame->ToolWindows().
#include <string>

#include "frame/ui/FramePart.h"

class tcDocument;
class tcElement;
class wxWindow;

class CToolWindowsPart : public CFramePart {
 public:
  explicit CToolWindowsPart(CFrameWindow& host) : CFramePart(host) {}

  // Registers the commands that open the tool windows and count words.
  void Init();

  // Find (mode 0) or replace (1) on the document (the open one: the main
  // window's), replacing an open one; nothing without a document.
  void OpenFindDialog(tcDocument* doc, int mode);
  void OpenFindDialog(int mode);
  void OpenAdministration(tcDocument* doc);
  void OpenLocalisationEditor(bool newCatalog);
  // Shows, raises and de-iconises the multi-document search; focuses it
  // when giveFocus is not 0.
  void OpenMultiDocumentManager(int giveFocus);
  void ShowCharacterTool(const std::wstring& text, int width, int height);
  // The styles dialog, modal, on the document.
  void ShowStylesDialog(tcDocument* doc, tcElement* preselect, int width, int height);
  // Opens the word-processor window, or closes it, and keeps the choice.
  void ToggleWordIntegration();
  // Statistics (full or not) and the error check (once all of the document
  // is loaded) of every section window; nothing without a document.
  // Whether a window showed its figures or its report (false: none did; a
  // load of the entries the user cancelled or the store refused).
  bool ShowStatistics(const tcDocument* doc, bool full);
  bool ErrorCheck(tcDocument* doc);
  // Tools > Word count and the tagged entries' word counts.
  void WordCount(tcDocument* doc);
  void WordCountTagged(const tcDocument* doc);

  wxWindow* GetFindDialog() const { return m_pFindDialog; }
  wxWindow* GetAdminDialog() const { return m_pAdminDialog; }
  wxWindow* GetLocaliseDialog() const { return m_pLocaliseDialog; }
  wxWindow* GetMultiDocumentManager() const { return m_pMultiDocumentManager; }
  wxWindow* GetWordWindow() const { return m_pWordWindow; }

  // Closes the windows that work on the open document (administration,
  // compare, find), before it changes or goes.
  void CloseDocumentDialogs();
  // Closes every dialog the user may have open (also help and About), not
  // the word-processor window.
  void CloseOpenDialogs();
  // Destroys every tool window (the main window goes).
  void CloseAll();

 private:
  // Keeps a tool window in member until the window is destroyed.
  void KeepToolWindow(wxWindow*& member, wxWindow* window);

  wxWindow* m_pLocaliseDialog = nullptr;
  wxWindow* m_pWordWindow = nullptr;
  wxWindow* m_pAdminDialog = nullptr;
  wxWindow* m_pFindDialog = nullptr;
  wxWindow* m_pMultiDocumentManager = nullptr;
};
