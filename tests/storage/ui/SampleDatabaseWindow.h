#pragma once
// The sample termbase as a database document in the main window: written
// into a new database with the users anna ("secret") and bob ("pw"), each
// with every right, and opened there as one of them.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "app/ui/CommandMenus.h"
#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Users.h"
#include "frame/SampleTermbase.h"
#include "frame/ui/FrameWindow.h"
#include "section/EntryActions.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionPart.h"
#include "storage/DatabaseSupport.h"
#include "storage/ODBC.h"
#include "support/WxTestEnvironment.h"

// The sample termbase written into a new database.
inline void WriteSampleDatabase(const std::wstring& ds) {
  dbtest::ExportNativeToDatabase(tSampleTermbasePath(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra")), ds,
                                 {{L"anna", L"secret"}, {L"bob", L"pw"}});
}

// The database opened in the window: its first section window once the
// window's setup is over; null, with the failure told, when the window did
// not come. logon: "user:password"; io: the IO's tag ("odbc", "cached").
inline CSection* OpenDatabaseWindow(CFrameWindow* frame, const std::wstring& ds, const std::wstring& logon,
                                   const std::wstring& io = L"odbc") {
  frame->Documents().OpenDocument(logon + L"?" + io + L"|" + ds, true, true);
  auto* section = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  if (!section) {
    ADD_FAILURE() << "no section window";
    return nullptr;
  }
  if (!uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000)) {
    ADD_FAILURE() << "the window's setup did not end";
    return nullptr;
  }
  return section;
}

// The sample termbase written into a new database and opened in the window
// (as OpenDatabaseWindow).
inline CSection* OpenSampleDatabase(CFrameWindow* frame, const std::wstring& ds, const std::wstring& logon,
                                   const std::wstring& io = L"odbc") {
  WriteSampleDatabase(ds);
  if (::testing::Test::HasFatalFailure()) return nullptr;
  return OpenDatabaseWindow(frame, ds, logon, io);
}

// The F1 pane's field that shows the text.
inline CTextCtrl* FieldShowing(CSection* section, const wxString& text) {
  wxWindow* pane = tShownAttributePane(section);
  if (!pane) return nullptr;
  std::function<CTextCtrl*(wxWindow*)> find = [&](wxWindow* w) -> CTextCtrl* {
    for (wxWindow* c : w->GetChildren()) {
      if (auto* t = dynamic_cast<CTextCtrl*>(c); t && t->GetValue() == text) return t;
      if (CTextCtrl* t = find(c)) return t;
    }
    return nullptr;
  };
  return find(pane);
}

// The texts of the section window's entry list, first column.
inline std::vector<std::wstring> ListRows(CSection* section) {
  std::vector<std::wstring> shown;
  for (int r = 0; r < section->Model().List().NumRows(); ++r) shown.push_back(section->Entries().ShownText(r, 0));
  return shown;
}

// The entry list's batch actions as the window's menu offers them (in every
// scope's submenu): each item's words (the action, its scope), whether it
// is enabled, and whether its scope holds an entry as the run takes them
// (a row of a scope of none is greyed whatever the user's rights).
struct tsEntryListAction {
  std::vector<std::wstring> words;
  bool enabled;
  std::string label;
  bool inScope = true;
};
inline bool ScopeHoldsEntries(CSection* section, const std::vector<std::wstring>& words) {
  const tsActionCommand c = tParseActionCommand(words);
  for (CSection* w : c.allSections ? tEntryActionWindows() : std::vector<CSection*>{section}) {
    std::vector<tcEntry*> entries;
    tGetScopeEntries(w->Ops(), c.scope, entries);
    if (!entries.empty()) return true;
  }
  return false;
}
inline std::vector<tsEntryListAction> EntryListActions(CSection* section) {
  wxMenu menu;
  tcEvtHandlerTest handler;
  tcSectionChoosingScope chosenIn(section);
  tAppendSectionMenuRows(&menu, section->Entries().EntryListMenuRows(), &handler);
  std::vector<tsEntryListAction> actions;
  std::function<void(wxMenu*)> walk = [&](wxMenu* m) {
    for (wxMenuItem* item : m->GetMenuItems()) {
      if (item->IsSubMenu()) {
        walk(item->GetSubMenu());
        continue;
      }
      std::vector<std::wstring> words = handler.GetTables().GetCommandArguments(item->GetId());
      if (!words.empty()) {
        const bool inScope = ScopeHoldsEntries(section, words);
        actions.push_back({std::move(words), item->IsEnabled(), item->GetItemLabelText().ToStdString(), inScope});
      }
    }
  };
  walk(&menu);
  return actions;
}

// anna, an administrator in a program instance of her own, gives the user
// the rights listed, or takes them, and saves the users.
inline void SetRightsOf(const std::wstring& ds, const wchar_t* user, std::initializer_list<int> privileges,
                        bool give) {
  tcDocument doc;
  tcODBC io;
  ASSERT_TRUE(dbtest::OpenSession(io, doc, ds, L"anna", L"secret"));
  tcUser* u = doc.GetUserManager()->FindUserByName(user);
  ASSERT_TRUE(u);
  for (int privilege : privileges)
    if (give)
      u->SetPrivilege(privilege);
    else
      u->RemovePrivilege(privilege);
  doc.m_cUsersChanged = 1;
  std::vector<tcEntry*> saved;
  EXPECT_EQ(0, io.Save(saved));
  io.DetachDoc();
}

// anna, an administrator in a program instance of her own, sets the user's
// rights on the field of that element and attribute name (ATTRRIGHT_SHOW |
// ATTRRIGHT_EDIT, 0: not shown) and saves the users.
inline void SetFieldRightOf(const std::wstring& ds, const wchar_t* user, const wchar_t* element,
                            const wchar_t* attribute, int rights) {
  tcDocument doc;
  tcODBC io;
  ASSERT_TRUE(dbtest::OpenSession(io, doc, ds, L"anna", L"secret"));
  tcUser* u = doc.GetUserManager()->FindUserByName(user);
  const tcElement* e = doc.GetDTD()->FindElementByName(element);
  const tcAttribute* a = e ? e->FindAttributeByName(attribute) : nullptr;
  ASSERT_TRUE(u && a);
  u->SetAttrPrivileges(e->GetID(), a->GetID(), rights);
  doc.m_cUsersChanged = 1;
  std::vector<tcEntry*> saved;
  EXPECT_EQ(0, io.Save(saved));
  io.DetachDoc();
}
