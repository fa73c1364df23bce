#pragma once
// The preview's tools in a section window: the section toolbar below the
// preview's formatting toolbar (one tool per preview-area command; its check
// tools follow the switches), the strip of HTML toolbars above the
// preview's entries, the preview configuration menu, and the switches they
// offer: the format's timestamps, user names and notes, the selected entry
// only, the style sets in columns, the duplicate finder, spell checking, and
// the terminology display (synonyms as references and their arrow, the
// columns mode, the sense numbers). Their commands are declared here, beside
// their handlers (PreviewTools.cpp). The preview part builds the toolbar
// into its panel and the strip into its page.
#include <map>
#include <string>
#include <vector>

#include "section/ui/SectionPart.h"

class CPreviewPart;
class CSnapshotPart;
class wxToolBar;
class wxWindow;
struct SFormat;
struct tsCoreSwitches;
struct tsSectionMenuRow;

class CPreviewToolsPart : public CSectionPart {
 public:
  // The part holds its commands in the registry while it lives. preview:
  // whether the view prints, the alphabet quick links of the strip;
  // snapshots: whether entries can be restored (the strip). Its tools and
  // links show their commands' labels and help.
  CPreviewToolsPart(CSection& host, CPreviewPart& preview, CSnapshotPart& snapshots);
  ~CPreviewToolsPart() override;

  // The section toolbar below the preview's formatting toolbar (once).
  void CreateToolbar2(wxWindow* parent);
  void DelToolbar2();
  void UpdateToolbar2Status();
  // A tool's id (toolbar ids are negative), 0 for none.
  int GetToolbar2ToolID(const std::wstring& command) const {
    auto it = m_Toolbar2Controls.find(command);
    return it == m_Toolbar2Controls.end() ? 0 : it->second;
  }
  // The strip of HTML toolbars above the preview's entries.
  void AppendPreviewHeaderToolbar(std::string& page) const;
  // The preview configuration menu and what it offers now.
  void ConfigMenu();
  std::vector<tsSectionMenuRow> ConfigMenuRows();

  // The window's format shows (hides) its timestamps or user names.
  void FlipFormatFlag(bool SFormat::*flag);
  void ToggleNotes();
  void ToggleSelectedEntryOnly();
  // The style sets side by side in columns, or one after the other.
  void ToggleStyleSetsColumns();
  // The duplicate finder of the section's document on or off.
  void ToggleDuplicateFinder();
  // The arrow before synonym references: 0 single, 1 double, 2 white.
  void SetReferenceArrow(int which);
  // Flips the sense numbers of fully referenced senses in the switches.
  void ToggleSenseNumbers(tsCoreSwitches& switches);
  void ToggleSynonymsAsReferences(tsCoreSwitches& switches);
  void ToggleColumnsMode(tsCoreSwitches& switches);

 private:
  static void DeclareCommands(tcCommandDeclarations& d);
  CPreviewPart& m_Preview;
  CSnapshotPart& m_Snapshots;
  wxToolBar* m_pToolbar2 = nullptr;
  std::map<std::wstring, int> m_Toolbar2Controls;  // tool ids by command name
};
