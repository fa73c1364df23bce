// Another session's save met in the main window, on a SQLite file, a
// private PostgreSQL cluster and a private MariaDB server, three sessions
// (anna in the window, anna again and bob in program instances of their
// own):
//  - after the window's next poll every entry they saved is listed at its
//    sorted place with its new headword (never as a "-" row), and the entry
//    shown in the window (tree, fields, preview, recent entries) shows as
//    stored, the document still unchanged;
//  - typing into an entry someone saved since the window last looked goes
//    where the user typed it when the field's own text is as it was, and is
//    refused with a message when that text changed under it.
#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>

#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Language.h"
#include "frame/SampleTermbase.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/ZVListCtrl.h"
#include "storage/DatabaseSupport.h"
#include "storage/ui/MariaDbWindowSuite.h"
#include "storage/ui/PgWindowSuite.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/HtmlViewText.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

using namespace dbtest;

namespace {

// A term field of an entry: the first node with a "Term" value below n
// whose element is the nth with one (0: the first language).
tcNode* TermNode(tcNode* n, int nth) {
  std::vector<tcNode*> found;
  std::function<void(tcNode*)> walk = [&](tcNode* x) {
    const tcAttribute* term = x->GetElement() ? x->GetElement()->FindAttributeByName(L"Term") : nullptr;
    if (term && x->HasAttribute(term)) found.push_back(x);
    for (tcNode* c : x->GetChildren()) walk(c);
  };
  walk(n);
  return nth < static_cast<int>(found.size()) ? found[static_cast<size_t>(nth)] : nullptr;
}

// A program instance of its own on the database, its user logged on.
struct tsOtherSession {
  tcDocument doc;
  tcODBC io;
  bool ok = false;
  tsOtherSession(const std::wstring& ds, const wchar_t* user, const wchar_t* password) {
    ok = OpenSession(io, doc, ds, user, password);
  }
  ~tsOtherSession() { io.DetachDoc(); }
  // The entry's nth term set to text, as its user types it, and saved (a
  // first term takes the stored headword along).
  bool SetTermAndSave(uint32_t id, int nth, const std::wstring& text) {
    tcNode* n = doc.FindNodeInTree(id);
    if (!n || !n->IsKindOfClass(NODE_ENTRY)) return false;
    auto* e = static_cast<tcEntry*>(n);
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    if (!io.RequestCheckout(e, status, changed)) return false;
    tcNode* term = TermNode(e, nth);
    if (!term) return false;
    term->SetAttributeS(term->GetElement()->FindAttributeByName(L"Term"), text);
    e->SetChanged(true, true);
    std::vector<tcEntry*> saved;
    return io.Save(saved) == 0;
  }
};

bool Holds(const std::vector<std::wstring>& lines, const std::wstring& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& l) { return l.find(part) != std::wstring::npos; });
}

void OtherSessionsSaveShowsInTheWindow(CFrameWindow* frame, tcServiceDoubles& services, const std::wstring& ds,
                                       const char* screenshot) {
  CSection* section = OpenSampleDatabase(frame, ds, L"anna:secret");
  ASSERT_TRUE(section);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc);
  auto rows = [&] { return ListRows(section); };
  const int numRows = section->Model().List().NumRows();
  ASSERT_GT(numRows, 6);
  // The user picks the third row.
  section->Model().Selection().ShowRow(2);
  section->Model().Selection().SelectRow(2, true);
  tcEntry* shown = section->Model().Selection().SelectedEntry();
  tcEntry* other = section->Model().List().RowEntry(5);
  ASSERT_TRUE(shown && other);
  const uint32_t shownID = shown->GetID(), otherID = other->GetID();
  const std::wstring shownWas = shown->GetLemmaSignL(), otherWas = other->GetLemmaSignL();

  // Anna's other session renames the shown entry, bob another one.
  {
    tsOtherSession anna2(ds, L"anna", L"secret");
    ASSERT_TRUE(anna2.ok);
    ASSERT_TRUE(anna2.SetTermAndSave(shownID, 0, L"zebra crossing"));
    tsOtherSession bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    ASSERT_TRUE(bob.SetTermAndSave(otherID, 0, L"aardvark"));
  }
  tiSharedStorage* shared = tSharedStorage(tApp()->GetCurrentIO());
  ASSERT_TRUE(shared);
  ASSERT_TRUE(shared->IOUpdate()) << "the window's poll";
  ASSERT_TRUE(uitest::PumpUntil([&] { return section->Model().List().NumRows() == numRows && rows().front() == L"aardvark"; }, 5000))
      << "the list takes the new headwords";
  uitest::PumpUntil([] { return false; }, 300);
  uitest::Screenshot(frame, screenshot, 300);
  const std::vector<std::wstring> after = rows();
  EXPECT_EQ(numRows, static_cast<int>(after.size())) << "no row added or lost";
  EXPECT_EQ(L"aardvark", after.front()) << "at its sorted place";
  EXPECT_EQ(L"zebra crossing", after.back()) << "at its sorted place";
  for (const std::wstring& r : after) {
    EXPECT_NE(L'-', r.empty() ? L'-' : r[0]) << "a row without its entry's terms: " << wxString(r);
    EXPECT_NE(shownWas, r) << "the old headword is gone";
    EXPECT_NE(otherWas, r);
  }
  EXPECT_EQ(shown, section->Model().Selection().SelectedEntry()) << "still shown";
  EXPECT_EQ(numRows - 1, section->Model().Selection().CurrentRow()) << "the shown row follows the entry to its place";
  wxListCtrl* shownList = tShownEntryList(section);
  ASSERT_TRUE(shownList);
  EXPECT_EQ(numRows - 1, shownList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
      << "the list shows that row selected";
  EXPECT_EQ(L"zebra crossing", section->Entries().RecentTexts().front());
  EXPECT_TRUE(Holds(section->Tree().ShownLabels(), L"Term=zebra crossing"));
  EXPECT_NE(wxNOT_FOUND, uitest::HtmlViewText(tShownPreview(section)).Find("zebra crossing")) << "the preview";
  EXPECT_TRUE(FieldShowing(section, "zebra crossing")) << "the field";
  EXPECT_FALSE(doc->IsDirty()) << "someone else's save is no change of this document";

  // Typing into an entry saved elsewhere since the window last looked: its
  // first term field as it was, another term changed by bob: the keys go
  // where the user typed them.
  {
    tsOtherSession bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    ASSERT_TRUE(bob.SetTermAndSave(shownID, 1, L"Zebrastreifen"));
  }
  CTextCtrl* field = FieldShowing(section, "zebra crossing");
  ASSERT_TRUE(field);
  field->SetInsertionPoint(5);
  field->TypeAheadKeys({{tsTypedKey::teKind::Character, L'!'}, {tsTypedKey::teKind::Character, L'?'}});
  uitest::PumpUntil([] { return false; }, 300);
  EXPECT_EQ(L"zebra!? crossing", TermNode(shown, 0)->GetAttributeSByName(L"Term")) << "where the user typed";
  EXPECT_EQ(L"Zebrastreifen", TermNode(shown, 1)->GetAttributeSByName(L"Term")) << "bob's change, read again";
  EXPECT_TRUE(shared->HoldsCheckout(shownID));

  // Typing into a field whose own text bob changed meanwhile: refused with
  // a message; the field shows bob's text, nothing is put in.
  section->Model().Selection().SelectRow(3, true);
  tcEntry* third = section->Model().Selection().SelectedEntry();
  ASSERT_TRUE(third);
  const std::wstring thirdTerm = TermNode(third, 0)->GetAttributeSByName(L"Term");
  CTextCtrl* stale = FieldShowing(section, thirdTerm);
  ASSERT_TRUE(stale);
  {
    tsOtherSession bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    ASSERT_TRUE(bob.SetTermAndSave(third->GetID(), 0, thirdTerm + L" (bob's)"));
  }
  const size_t told = services.messages->shown.size();
  stale->SetInsertionPoint(2);
  stale->TypeAheadKeys({{tsTypedKey::teKind::Character, L'X'}});
  uitest::PumpUntil([] { return false; }, 300);
  third = section->Model().Selection().SelectedEntry();
  ASSERT_TRUE(third);
  EXPECT_EQ(thirdTerm + L" (bob's)", TermNode(third, 0)->GetAttributeSByName(L"Term")) << "nothing typed in";
  ASSERT_GT(services.messages->shown.size(), told);
  EXPECT_NE(std::wstring::npos, services.messages->shown.back().text.find(L"Someone else changed this field"))
      << wxString(services.messages->shown.back().text);
  EXPECT_TRUE(FieldShowing(section, thirdTerm + L" (bob's)")) << "the field shows the stored text";
  EXPECT_FALSE(third->HasChanged());
}

class OtherSessionsSave : public FrameTestFixture {};

TEST_F(OtherSessionsSave, OnASQLiteFile) {
  OtherSessionsSaveShowsInTheWindow(frame, *services, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/other.sqlite|os_",
                                    "other_sessions_save_sqlite.png");
}

class OtherSessionsSaveOnPostgreSQL : public PgWindowSuite {};

TEST_F(OtherSessionsSaveOnPostgreSQL, TheListAndTheShownEntryFollow) {
  OtherSessionsSaveShowsInTheWindow(frame, *services, L"NomyraTest|os_", "other_sessions_save_postgresql.png");
}

class OtherSessionsSaveOnMariaDb : public MariaDbWindowSuite {};

TEST_F(OtherSessionsSaveOnMariaDb, TheListAndTheShownEntryFollow) {
  OtherSessionsSaveShowsInTheWindow(frame, *services, server->ConnectionString() + L"|os_",
                                    "other_sessions_save_mariadb.png");
}

}  // namespace
