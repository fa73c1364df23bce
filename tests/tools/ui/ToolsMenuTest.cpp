// The Tools menu on a real display: the registered tools and their items,
// running tools by name, Copy field through its dialog and the section
// editor on the sample termbase.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <functional>

#include "app/ZVWindowList.h"
#include "fendcore/app/AppContext.h"
#include "common/CommandIds.h"
#include "common/ui/TextInputDialogs.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/render/ExportInfo.h"
#include "fendcore/script/Trust.h"
#include "lua/LuaAPI.h"
#include "fendcore/styles/Styles.h"
#include "frame/AppServices.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ui/SectionHost.h"
#include "frame/ui/Tabs.h"
#include "frame/ui/ToolPlugins.h"
#include "support/StressTesterDouble.h"
#include "support/WxTestEnvironment.h"
#include "tools/ui/SectionEditor.h"

using namespace frameid;

namespace {
const auto* const g_envToolsMenuTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

using uitest::ModalAnswers;

int gDummyRuns = 0;
void Dummy() { ++gDummyRuns; }

class ToolsMenuTest : public FrameTestFixture {
 protected:
  wxMenu* Tools() {
    wxMenuBar* bar = frame->GetMenuBar();
    return bar->GetMenu(bar->FindMenu("Tools"));
  }
  // The labels of the tool items, in menu order.
  std::vector<wxString> ToolLabels() {
    std::vector<wxString> labels;
    for (wxMenuItem* item : Tools()->GetMenuItems())
      if (item->GetId() >= kToolsPluginFirst && item->GetId() <= kToolsPluginLast)
        labels.push_back(item->GetItemLabel());
    return labels;
  }
};

TEST_F(ToolsMenuTest, RegisteredToolsAndTheirItems) {
  ASSERT_NE(Tools(), nullptr);
  EXPECT_EQ(tRegisteredToolPluginGUIDs().size(), 42u);
  std::vector<wxString> labels = ToolLabels();
  ASSERT_EQ(labels.size(), 42u);
  EXPECT_EQ(labels[0], "&1. Sarvio");
  EXPECT_EQ(labels[8].BeforeFirst('\t'), "&9. Copy entry as JSON (structured)");
  EXPECT_EQ(labels[9], "&0. Import JSON [beta]");
  EXPECT_EQ(labels[10], "Import JSON BATCH each file into new section [beta]");
  EXPECT_EQ(labels.back(), "Terminology Duplicate Finder [beta]");
  EXPECT_NE(Tools()->FindItem(kToolsPluginFirst + 41), nullptr);
  EXPECT_EQ(Tools()->FindItem(kToolsPluginFirst + 42), nullptr);
  // The tools stand after the menu's first nine items, followed by one separator.
  const wxMenuItemList& items = Tools()->GetMenuItems();
  EXPECT_EQ(items[9]->GetId(), kToolsPluginFirst);
  EXPECT_TRUE(items[9 + 42]->IsSeparator());

  // Every condition met.
  tUnregisterToolPlugins();
  EXPECT_TRUE(tRegisteredToolPluginGUIDs().empty());
  EXPECT_TRUE(ToolLabels().empty());
  tsToolConditions all;
  all.stressTests = all.experimental = all.developerTools = all.devBuild = true;
  tRegisterToolPlugins(all);
  EXPECT_EQ(tRegisteredToolPluginGUIDs().size(), 59u);
  EXPECT_EQ(ToolLabels().size(), 59u);

  // Names run exactly as registered, the accelerator part included.
  // Without a stress tester the row reaches the service and tells the user.
  {
    tsScopedStressTester none;
    none.stress->available = false;
    EXPECT_FALSE(tRunToolPluginByName(L"Start Million-monkey Stress-tests"));
    EXPECT_TRUE(tRunToolPluginByName(L"Start Million-monkey Stress-tests\tCtrl+Alt+Shift+F1"));
    EXPECT_EQ(none.stress->calls, std::vector<std::wstring>{L"start"});
    EXPECT_TRUE(WarnedAbout(L"can't run: this program has no stress tester"));
  }
  EXPECT_FALSE(tRunToolPluginByName(L"copy field"));
  EXPECT_TRUE(tRunToolPluginByName(L"Copy field"));

  // An "&" is doubled in the menu only; tools past the 80th run by name only.
  ASSERT_TRUE(tRegisterToolPlugin(&Dummy, L"Fish & Chips", L"", L""));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(tRegisterToolPlugin(&Dummy, L"Extra " + std::to_wstring(i), L"", L""));
  labels = ToolLabels();
  ASSERT_EQ(labels.size(), 80u);
  EXPECT_EQ(labels[59], "Fish && Chips");
  EXPECT_EQ(labels[79], "Extra 19");
  gDummyRuns = 0;
  EXPECT_TRUE(tRunToolPluginByName(L"Fish & Chips"));
  EXPECT_TRUE(tRunToolPluginByName(L"Extra 29"));
  EXPECT_EQ(gDummyRuns, 2);
  tUnregisterToolPlugins();
  EXPECT_TRUE(tRegisteredToolPluginGUIDs().empty());
  tRegisterToolPlugins();
}

// The smart-style report from the Tools menu renders as the preview does: a
// modifier that asks the export information sees preview-export mode, which
// is off again afterwards.
TEST_F(ToolsMenuTest, SmartStyleReportRendersInPreviewExportMode) {
  ASSERT_EQ(1, tInitLuaAPI());  // the script API, as start-up registers it
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  const tcElement* english = tApp()->GetCurrentDoc()->GetDTD()->FindElementByName(L"English");
  ASSERT_NE(english, nullptr);
  tcStyleElement* style = tApp()->GetCurrentDoc()->GetCurrentStyles()->FindElementStyle(static_cast<int32_t>(english->GetID()));
  ASSERT_NE(style, nullptr);
  style->SetLuaModifier(L"if tGetExportInfo():IsPreviewExport() then gCurrentStyle:SetBeforeI('preview') "
                        L"else gCurrentStyle:SetBeforeI('file') end");
  tcLuaTrust::SetTrustAllDocuments(true);
  ASSERT_TRUE(tRunToolPluginByName(
      L"Generate a report of before/after/between styling with Lua smart-styling accounted for. [beta]"));
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_FALSE(WarnedAbout(L"[SmartStyle]"));
  ASSERT_EQ(services->html->popups.size(), 1u);
  EXPECT_EQ(services->html->popups[0].title, L"Smart Style Report");
  const std::wstring& html = services->html->popups[0].html;
  EXPECT_NE(html.find(L"<td>English</td><td></td><td>preview</td>"), std::wstring::npos) << tToUTF8(html);
  EXPECT_EQ(html.find(L"<td>file</td>"), std::wstring::npos);
  EXPECT_FALSE(tGetExportInfo()->IsPreviewExport());
}

TEST_F(ToolsMenuTest, CopyFieldThroughItsDialog) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->SetNoUserInteraction(false);
  const wchar_t* answers[] = {L"English", L"Note", L"../German/@Term", L"", L"", L"", L"", L""};
  ModalAnswers modal({[&](wxDialog* d) {
    for (int i = 0; i < 8; ++i) {
      auto* text = wxDynamicCast(d->FindWindow(TextInputId(ID_TEXTINPUT_FIRSTFIELD) + i), wxTextCtrl);
      ASSERT_NE(text, nullptr) << i;
      text->SetValue(answers[i]);
    }
    uitest::Screenshot(d, "CopyField.png");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(d->FindWindow(wxID_OK));
    d->GetEventHandler()->ProcessEvent(ok);
  }});
  int id = -1;
  for (wxMenuItem* item : Tools()->GetMenuItems())
    if (item->GetItemLabelText() == "Copy field") id = item->GetId();
  ASSERT_GE(id, kToolsPluginFirst);
  wxCommandEvent command(wxEVT_MENU, id);
  frame->GetEventHandler()->ProcessEvent(command);
  ASSERT_EQ(modal.titles.size(), 1u);
  EXPECT_EQ(modal.titles[0], "Copy field");

  // Concepts without an English note got their German term; notes stay.
  const tcLanguage* section = tApp()->GetCurrentDoc()->GetSection(0);
  int copied = 0, kept = 0;
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    const tcNode* english = section->GetEntry(i)->GetChild(0);
    const std::wstring note = english->GetAttributeSByName(L"Note");
    const std::wstring german = section->GetEntry(i)->GetChild(1)->GetAttributeSByName(L"Term");
    if (note == german) ++copied;
    else if (!note.empty()) ++kept;
  }
  EXPECT_GT(copied, 0);
  EXPECT_GT(kept, 0);
  EXPECT_EQ(copied + kept, section->GetNumEntries());
  EXPECT_EQ(tOptions()->GetString(L"/CopyField", L"CopyFromQuery1", L""), L"../German/@Term");
  tApp()->SetNoUserInteraction(true);
  tApp()->GetCurrentDoc()->ClearDirty();
}

TEST_F(ToolsMenuTest, SectionEditorMovesASectionUp) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tcLanguage* first = tApp()->GetCurrentDoc()->GetSection(0);
  tcLanguage* french = tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"French");
  tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"German");
  frame->SectionWindows().OnSectionsChanged();
  ASSERT_EQ(tGetNumZVWindows(), 3);
  tApp()->SetNoUserInteraction(false);
  std::vector<wxString> rows;
  ModalAnswers modal({[&](wxDialog* d) {
    CEditSections* panel = nullptr;
    for (wxWindow* child : d->GetChildren())
      if ((panel = dynamic_cast<CEditSections*>(child))) break;
    ASSERT_NE(panel, nullptr);
    wxListCtrl* list = panel->GetList();
    for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i, 0) + "|" + list->GetItemText(i, 1));
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxCommandEvent move(wxEVT_TOOL, panel->GetToolID(L"MoveUp"));
    panel->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(list->GetItemText(0, 1), "French");
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
    d->EndModal(wxID_OK);
  }});
  tSectionEditor(tApp()->GetCurrentDoc());
  ASSERT_EQ(modal.titles.size(), 1u);
  EXPECT_EQ(modal.titles[0], "Section Editor [Advanced]");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "2|French");
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0), french);
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(1), first);
  EXPECT_EQ(tSectionWindowNode(tGetZVWindow(0)), french);
  EXPECT_EQ(tSectionWindowNode(tGetZVWindow(1)), first);
  ASSERT_TRUE(frame->HasTabStrip());
  EXPECT_EQ(frame->SectionWindows().GetTabs()->GetLabels()[0].substr(0, 9), L"1. French");
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  tApp()->SetNoUserInteraction(true);
  tApp()->GetCurrentDoc()->ClearDirty();
}

// Choosing a row of the section editor selects that section's window in the
// main window, but only when the main window shows the editor's document.
TEST_F(ToolsMenuTest, SectionEditorRowSelectsAWindowOfItsOwnDocumentOnly) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* shown = tApp()->GetCurrentDoc();
  ASSERT_NE(shown, nullptr);
  shown->GetDictionary()->AddLanguage(L"French");
  frame->SectionWindows().OnSectionsChanged();
  ASSERT_EQ(tGetNumZVWindows(), 2);
  CZVWindowBase* firstWindow = frame->GetSectionWindowByIndex(0);
  frame->SetSelectedTabBySectionWindow(firstWindow);
  auto selected = [&] { return static_cast<CZVWindowBase*>(frame->SectionWindows().GetSelectedSectionWindow()); };
  ASSERT_EQ(selected(), firstWindow);
  auto choose = [&](tcDocument* doc, long row) {
    wxDialog dialog(frame, wxID_ANY, "Sections");
    CEditSections* panel = new CEditSections(&dialog, doc);
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED);
    event.SetIndex(row);
    panel->OnListItemActivated(event);
  };

  // A document of as many sections that the main window does not show.
  tcDocument other;
  other.CreateEmptyPlovDTD();
  other.CreateDoc(L"Other");
  other.GetDictionary()->AddLanguage(L"en");
  other.GetDictionary()->AddLanguage(L"fr");
  choose(&other, 1);
  EXPECT_EQ(selected(), firstWindow) << "a row of another document chose a window of the shown one";

  choose(shown, 1);
  EXPECT_EQ(selected(), frame->GetSectionWindowByIndex(1));
  choose(shown, 5);  // no such section
  EXPECT_EQ(selected(), frame->GetSectionWindowByIndex(1));
  shown->ClearDirty();
}

}  // namespace
