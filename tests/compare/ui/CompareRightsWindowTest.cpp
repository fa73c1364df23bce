// File > Compare of a database document tells the user nothing of a field
// his account may not see: the sample termbase in a SQLite database,
// compared with a file of it whose only change is the English note of
// "backup". bob, who may not see the English notes, finds every concept
// the same and the note nowhere in the list or the report; anna, who sees
// every field, finds the one that differs. A second database hides the
// English terms, which the list is indexed by, from bob: he is told that
// the concepts pair by their other terms, and no English term is in the
// list.
#include <gtest/gtest.h>

#include <wx/dialog.h>

#include <algorithm>

#include "compare/ComparePreview.h"
#include "compare/ui/DlgCompare.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "frame/ui/FrameTestFixture.h"
#include "storage/LoadFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

const wchar_t kChangedNote[] = L"a note changed in the other file";
const wchar_t kStoredNote[] = L"A copy kept in case the original is lost";

class CompareRightsWindow : public FrameTestFixture {
 protected:
  // The sample file with the English note of "backup" changed.
  std::wstring OtherFile() {
    const std::wstring path = m_dir.wpath() + L"/Other.nomyra";
    tcDocument doc;
    doc.CreateDoc(L"");
    EXPECT_TRUE(dbtest::ReadNativeFile(sample, doc));
    bool changed = false;
    tcLanguage* sec = doc.GetSection(0);
    for (int i = 0; i < sec->GetNumEntries() && !changed; ++i) {
      tcNode* english = sec->GetEntry(i)->GetChild(0);
      if (english && english->GetAttributeSByName(L"Note") == kStoredNote)
        changed = english->SetAttributeSByName(L"Note", kChangedNote);
    }
    EXPECT_TRUE(changed) << "the sample's note of backup";
    tcHalvorFile io;
    io.AttachDoc(&doc);
    EXPECT_EQ(io.SaveAs(path), 0);
    io.DetachDoc();
    return path;
  }
  // The sample in a database of its own (named by prefix and the user),
  // bob not allowed to see the English field, opened by the account.
  void OpenAs(const dbtest::tsAccount& account, const wchar_t* prefix, const wchar_t* hiddenFromBob) {
    const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/" + prefix + account.user + L".sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
    ASSERT_NO_FATAL_FAILURE(SetFieldRightOf(ds, L"bob", L"English", hiddenFromBob, 0));
    ASSERT_TRUE(OpenDatabaseWindow(frame, ds, std::wstring(account.user) + L":" + account.password));
  }
  // A comparison of a database document takes its lock first.
  CDlgCompare* OpenCompare(const std::wstring& other) {
    EXPECT_TRUE(tRequestDocumentLock(tApp()->GetCurrentIO())) << "the document lock";
    services->files->answers.push_back(other);
    wxCommandEvent e(wxEVT_MENU, kFileCompare);
    e.SetEventObject(frame);
    frame->ProcessWindowEvent(e);
    return dynamic_cast<CDlgCompare*>(frame->ExportImport().GetCompareDialog());
  }
  void CloseCompare(CDlgCompare* dlg) {
    dlg->Close();
    EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000))
        << "the compare dialog did not close";
    EXPECT_TRUE(tReleaseDocumentLock(tApp()->GetCurrentIO()));
  }
  std::vector<std::wstring> ListTexts(CDlgCompare* dlg) {
    std::vector<std::wstring> out;
    const tcCompareSession& s = dlg->GetSession();
    for (int r = 0; r < s.GetNumRows(); ++r)
      for (int column : {0, 1}) out.push_back(s.GetCellText(s.GetRowItem(r), column));
    return out;
  }
  // The terms a list text names: "a ; b", "a [b ; c]", with its marks of
  // differences after them.
  static std::vector<std::wstring> Terms(const std::wstring& text) {
    std::vector<std::wstring> out;
    std::wstring term;
    const auto end = [&] {
      const size_t a = term.find_first_not_of(L" *+"), b = term.find_last_not_of(L" *+");
      if (a != std::wstring::npos) out.push_back(term.substr(a, b - a + 1));
      term.clear();
    };
    for (const wchar_t ch : text)
      if (ch == L';' || ch == L'[' || ch == L']')
        end();
      else
        term += ch;
    end();
    return out;
  }
  std::vector<std::wstring> Told() const {
    std::vector<std::wstring> out;
    for (const auto& m : services->messages->shown) out.push_back(m.text);
    return out;
  }
  static constexpr int kFileCompare = 26010;
};

TEST_F(CompareRightsWindow, AFieldTheUserMayNotSeeCountsAsEmpty) {
  const std::wstring other = OtherFile();
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    ASSERT_NO_FATAL_FAILURE(OpenAs(c, L"compare_", L"Note"));
    services->messages->shown.clear();
    CDlgCompare* dlg = OpenCompare(other);
    ASSERT_NE(dlg, nullptr);
    tcCompareSession& s = dlg->GetSession();
    ASSERT_NE(s.GetRight(), nullptr);
    EXPECT_EQ(s.m_nOnlyLeft + s.m_nOnlyRight, 0) << "every concept pairs";
    EXPECT_EQ(s.m_nDifferent, c.everyRight ? 1 : 0) << "the pair that differs only in the note";
    EXPECT_TRUE(Told().empty()) << "the note is no pairing key";
    std::string report;
    ASSERT_TRUE(tBuildCompareReport(s, true, L"", L"", nullptr, report));
    EXPECT_EQ(c.everyRight, report.find("DIFF.") != std::string::npos);
    EXPECT_EQ(c.everyRight, report.find(tToUTF8(kStoredNote)) != std::string::npos)
        << "the stored note, in the database's column";
    // The same pair judged by the output text of every style set.
    s.m_bOutputText = true;
    s.CleanExistingCompare();
    s.CompareDatabases();
    EXPECT_EQ(s.m_nDifferent, c.everyRight ? 1 : 0) << "by the output text";
    s.m_bOutputText = false;
    s.CleanExistingCompare();
    s.CompareDatabases();
    if (!c.everyRight) {
      // Every row selected, as bob looks at them.
      std::vector<int> rows;
      for (int r = 0; r < s.GetNumRows(); ++r) rows.push_back(r);
      dlg->SelectRows(rows);
      dlg->UpdatePreview();
      EXPECT_EQ(dlg->GetPreviewPage().find(tToUTF8(kStoredNote)), std::string::npos);
      frame->Hide();  // without a window manager the main window may cover the dialog
      uitest::Screenshot(dlg, "compare_hidden_note.png");
      frame->Show();
    }
    CloseCompare(dlg);
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

TEST_F(CompareRightsWindow, ATermTheUserMayNotSeeIsNoPairingKey) {
  const std::wstring other = OtherFile();
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    ASSERT_NO_FATAL_FAILURE(OpenAs(c, L"terms_", L"Term"));
    const tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc);
    std::vector<std::wstring> english;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i)
      english.push_back(doc->GetSection(0)->GetEntry(i)->GetChild(0)->GetAttributeSByName(L"Term"));
    services->messages->shown.clear();
    CDlgCompare* dlg = OpenCompare(other);
    ASSERT_NE(dlg, nullptr);
    const tcCompareSession& s = dlg->GetSession();
    EXPECT_EQ(s.m_nOnlyLeft + s.m_nOnlyRight, 0) << "every concept pairs";
    const std::vector<std::wstring> told = Told();
    if (c.everyRight) {
      EXPECT_TRUE(told.empty());
    } else {
      EXPECT_EQ(told, std::vector<std::wstring>{L"The entries are paired by their other terms, not by the field "
                                                L"English/Term, which your user account may not see."});
      for (const std::wstring& text : ListTexts(dlg))
        for (const std::wstring& term : Terms(text))
          EXPECT_EQ(std::count(english.begin(), english.end(), term), 0) << tToUTF8(text) << " holds " << tToUTF8(term);
      frame->Hide();
      uitest::Screenshot(dlg, "compare_hidden_term.png");
      frame->Show();
    }
    CloseCompare(dlg);
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

}  // namespace
