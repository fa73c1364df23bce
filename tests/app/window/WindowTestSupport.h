/*
 * Stands in for the windows and services around a real controller, so that a test can check a
 * command by what it asked for. Each fake section reads its rows from a real document; tagging and
 * deleting really take effect, while most other requests only leave a line in a journal that all
 * sections of a test can share, which shows the order across windows. The fixture builds the
 * document, lists the windows and installs the controller, in that order, and undoes this in
 * TearDown.
 */
#pragma once
// Section windows and a main window as the controller's window-level
// commands see them, over a small dictionary with two sections.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CommandItem.h"
#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/DocController.h"
#include "app/SectionWindowOps.h"
#include "app/ZVWindowList.h"
#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "support/SmallDocs.h"

// Records what the controller's commands asked of the main window and the
// document server ("dialog <group>", "start", "start+dialog", "stop",
// "lowpower", "post <id>"); the dialogs shown, in full.
class tcRecordingControllerWindows : public tiControllerWindows {
 public:
  // Filled by position in PropertiesDialog. All four fields have the same type, so a changed order
  // would still compile and mix up the texts.
  struct tsDialog {
    std::wstring title, group, intro, picture;
  };
  const char* ImplementationName() const override { return "test"; }
  void PropertiesDialog(const std::wstring& title, const std::wstring& group, const std::wstring& intro,
                        const std::wstring& picture, const tsCommandContext&) override {
    dialogs.push_back({title, group, intro, picture});
  }
  // Answers from the flag alone: StartServer and StopServer only record their call, so a test that
  // needs a running server sets the flag itself.
  bool ServerIsRunning() override { return serverRunning; }
  void StartServer(bool withSettingsDialog, const tsCommandContext&) override { calls.push_back(withSettingsDialog ? "start+dialog" : "start"); }
  void StopServer() override { calls.push_back("stop"); }
  void ToggleLowPowerMode() override { calls.push_back("lowpower"); }
  bool serverRunning = false;
  std::vector<std::string> calls;
  std::vector<tsDialog> dialogs;
};

// Records, in one shared journal, what the commands asked of it. A command
// chosen in it acts on it, as on a section window.
class tcFakeSection : public CZVWindowBase, public tcSectionWindowOps, public tiCommandTarget {
 public:
  tcSectionWindowOps* SectionOps() override { return this; }
  // The rows are a copy of the section's entries at this moment; later insertions and deletions do
  // not change them. A null section gives a window without rows. The document and the journal are
  // borrowed and must outlive the window.
  tcFakeSection(const char* name, tcDocument* doc, tcLanguage* section, std::vector<std::string>* journal)
      : m_name(name), m_doc(doc), m_journal(journal) {
    for (int i = 0; section && i < section->GetNumEntries(); ++i) rows.push_back(section->GetEntry(i));
  }
  int GetWindowType() override { return 0; }
  tcDocument* GetDocument() const override { return m_doc; }
  tcEntry* GetSelectedEntry() const override { return selected; }
  tcNode* GetSelectedNode() const override { return selectedNode; }
  // Only noted, selected stays as it was. The "!" stands for a true flag, as in "A: select 7!".
  void SetSelectedEntry(uint32_t id, bool flag) override { Note("select " + std::to_string(id) + (flag ? "!" : "")); }
  int GetNumSortedEntries() const override { return (int)rows.size(); }
  tcNode* GetSortedEntry(int row) const override {
    // The row count still comes from rows, so valueRows needs one node per row in the same order.
    // With three rows and two nodes, row 2 yields null.
    if (!valueRows.empty()) return row >= 0 && row < (int)valueRows.size() ? valueRows[row] : nullptr;
    return row >= 0 && row < (int)rows.size() ? rows[row] : nullptr;
  }
  bool IsTagged(const tcEntry* e) const override { return tags.count(e->GetID()) != 0; }
  // Leaves no journal line, so tagging is checked through tags, where tagging an entry twice
  // counts once.
  void Tag(tcEntry* e) override { tags.insert(e->GetID()); }
  void TagRangeToSelectedEntry() override { Note("range"); }
  void ClearAllTags() override {
    tags.clear();
    Note("clear");
  }
  // Unlike ClearAllTags, this leaves the tags themselves unchanged.
  void InvertTagged() override { Note("invert"); }
  void FilterTagged() override { Note("filter"); }
  void RefreshPreview() override { Note("preview"); }
  void RequestListRedraw() override { Note("redraw"); }
  bool EntryDelete(tcEntry* e, bool) override {
    // The ID has to be read here, since the entry is freed further down.
    Note("delete " + std::to_string(e->GetID()));
    // Another user deletes an entry while this one is deleted.
    if (tcEntry* other = remoteVictim) {
      // Cleared first, so that the other deletion happens once and not again with the next entry.
      // The victim must be a different entry from e, which is deleted below.
      remoteVictim = nullptr;
      m_doc->DeleteTreeFromDoc(other);
      m_doc->DeleteTreeFromMem(other);
    }
    // Taken out of the document before its memory is freed. The rows keep the old pointer, so a
    // test reads the IDs it needs beforehand.
    m_doc->DeleteTreeFromDoc(e);
    m_doc->DeleteTreeFromMem(e);
    return true;
  }
  void ApplySettingsChange_AttributesWindow() override { Note("apply attributes"); }
  void ApplySettingsChange_Preview() override { Note("apply preview"); }
  void ApplySettingsChange_TreeView() override { Note("apply tree"); }
  void PreviewViewCommand(tePreviewViewCommand c) override { Note("view " + std::to_string((int)c)); }
  void PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items) override {
    items.push_back(tcCommandItem::Command("test.mini_config", L"Tree option"));
    // Carries the window's name, which shows whose entry it is. Widening character by character
    // suits plain ASCII names such as "A".
    items.back().m_aParameters.push_back(std::wstring(m_name.begin(), m_name.end()));
  }

  void Note(const std::string& what) { m_journal->push_back(m_name + ": " + what); }

  std::vector<tcEntry*> rows;  // the sorted entry list
  std::vector<tcNode*> valueRows;  // when set, the rows show these nodes (a term of each entry)
  // Held by entry ID, not by pointer, so a tag can outlast its entry.
  std::set<uint32_t> tags;
  tcEntry* selected = nullptr;
  tcNode* selectedNode = nullptr;
  tcEntry* remoteVictim = nullptr;

 private:
  std::string m_name;
  tcDocument* m_doc;
  std::vector<std::string>* m_journal;
};

// A main window with no display behind it: selected is set by the test and need not be among
// windows, and neither is owned here.
class tcFakeFrame : public CFrameWindowBase {
 public:
  CZVWindowBase* GetSectionWindow(tcNode*) override { return nullptr; }
  CZVWindowBase* GetSectionWindowByIndex(int) override { return nullptr; }
  void SectionStatisticsPage(CZVWindowBase*, const tsStatsLink&) override {}
  void SectionElementFilter(CZVWindowBase*, int) override {}
  void SectionChildFilter(CZVWindowBase*, int, int) override {}
  void GetFrameSize(int& w, int& h) const override { w = h = 0; }
  bool HasTabStrip() const override { return true; }
  void ShowStylesDialog(tcDocument*, tcElement*, int, int) override {}
  void OpenMultiDocumentManager(int) override {}
  void ShowCharacterTool(const std::wstring&, int, int) override {}
  CZVWindowBase* GetSelectedSectionWindowBase() override { return selected; }
  void RecreateToolbar() override { ++toolbars; }
  void RecreateSectionWindows() override { ++sectionRebuilds; }
  void ShowHelpTopic(const std::wstring& topic) override { help.push_back(topic); }
  int NumSectionWindows() const override { return static_cast<int>(windows.size()); }
  CZVWindowBase* SectionWindowAt(int index) const override {
    return index >= 0 && index < NumSectionWindows() ? windows[static_cast<size_t>(index)] : nullptr;
  }

  CZVWindowBase* selected = nullptr;
  // The fixture leaves this empty; its two windows are in the global window list instead.
  std::vector<CZVWindowBase*> windows;  // its document windows
  int toolbars = 0;
  int sectionRebuilds = 0;
  std::vector<std::wstring> help;
};

// A dictionary with sections "A" (entries a1..a3) and "B" (b1, b2), two
// section windows listed over them, and a controller that knows the main
// window. The document is the application's current one.
class WindowCommandsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.CreateEmptyPlovDTD();
    ASSERT_TRUE(doc.CreateDoc(L"Test"));
    lemma = doc.GetDTD()->FindElementByID(4);
    secA = doc.GetDictionary()->AddLanguage(L"A");
    secB = doc.GetDictionary()->AddLanguage(L"B");
    for (const wchar_t* hw : {L"a1", L"a2", L"a3"}) Add(secA, hw);
    for (const wchar_t* hw : {L"b1", L"b2"}) Add(secB, hw);
    // Comes after the entries are added, because the constructor copies the rows.
    winA.reset(new tcFakeSection("A", &doc, secA, &journal));
    winB.reset(new tcFakeSection("B", &doc, secB, &journal));
    tAddZVWindow(winA.get());
    tAddZVWindow(winB.get());
    tApp()->AppSetDoc(&doc);
    controller.ControllerFrameInit(&frame);
    tSetController(&controller);
  }
  // The controller is withdrawn first, then the windows leave the global list while the fixture's
  // own still exist, as its members are destroyed only after this.
  void TearDown() override {
    tSetController(nullptr);
    while (tGetNumZVWindows() > 0) tRemoveZVWindow(tGetZVWindow(0));
    tApp()->AppDeleteDoc();
    // The application object is shared between tests, so a test that switched interaction off
    // would otherwise affect the next one.
    tApp()->SetNoUserInteraction(false);
  }
  // Reaches the document only: an entry added after SetUp is not in the rows of winA or winB.
  tcEntry* Add(tcLanguage* section, const wchar_t* hw) { return testsupport::AddTestEntry(doc, section, lemma, hw); }
  // Hands over the lines since the last call and empties the journal, so a bare call discards what
  // came before. The windows keep pointing at the same vector.
  std::vector<std::string> Journal() {
    std::vector<std::string> out;
    out.swap(journal);
    return out;
  }

  tcDocument doc;
  tcElement* lemma = nullptr;
  tcLanguage* secA = nullptr;
  tcLanguage* secB = nullptr;
  std::vector<std::string> journal;
  std::unique_ptr<tcFakeSection> winA, winB;
  tcFakeFrame frame;
  tcController controller;
  std::shared_ptr<tcRecordingControllerWindows> windows = std::make_shared<tcRecordingControllerWindows>();
  // Must follow windows, from which it is initialised. As a member it is in place before SetUp
  // runs.
  tcScopedService<tiControllerWindows> windowsScope{windows};
};
