// A copy of a database document holds every field: bob, who may export but
// not see the English notes, is refused File > Save a copy into a native
// file (an export through an IO) before any file is asked for, with a
// warning, which comes in the program's own message box too; anna, who sees
// every field, chooses the file and gets the copy. On a SQLite file.
#include <gtest/gtest.h>

#include <wx/dialog.h>

#include "app/main/WindowServices.h"
#include "common/Privileges.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "common/DocumentHelpers.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "frame/ui/FrameTestFixture.h"
#include "preview/Format.h"
#include "storage/LoadFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

// anna, in a program instance of her own, takes from bob the right to see
// the English notes and saves the users.
void HideEnglishNotesFromBob(const std::wstring& ds) { SetFieldRightOf(ds, L"bob", L"English", L"Note", 0); }

bool Told(const tcServiceDoubles& services, const std::wstring& text) {
  for (const auto& m : services.messages->shown)
    if (m.text == text) return true;
  return false;
}

class ExportRightsWindow : public FrameTestFixture {};

TEST_F(ExportRightsWindow, ACopyOfTheWholeDocumentHoldsNoFieldTheUserMayNotSee) {
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/export_" + c.user + L".sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
    ASSERT_NO_FATAL_FAILURE(HideEnglishNotesFromBob(ds));
    ASSERT_TRUE(OpenDatabaseWindow(frame, ds, std::wstring(c.user) + L":" + c.password));
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc);
    const std::wstring copy = m_dir.wpath() + L"/copy_" + c.user + L".nomyra";
    services->files->answers = {copy};
    services->files->kinds.clear();
    services->messages->shown.clear();
    {
      // The export's options, for anna, taken as they are.
      uitest::ModalAnswers options({[](wxDialog* d) { d->EndModal(wxID_OK); }});
      tApp()->SetNoUserInteraction(false);
      frame->ExportImport().DoExportByIOTag(doc, HALVORFILE_TAG);
      tApp()->SetNoUserInteraction(true);
      EXPECT_EQ(c.everyRight ? 1u : 0u, options.titles.size()) << "refused before any question";
    }
    EXPECT_EQ(!c.everyRight, Told(*services, tHiddenFieldsExportRefused()));
    EXPECT_EQ(c.everyRight, !services->files->kinds.empty()) << "a file is asked for only when the copy may be made";
    EXPECT_EQ(c.everyRight, tFileExists(copy));
    if (!c.everyRight) {
      // The refusal as the user sees it: the program's message box.
      tcScopedServices real(WithRealMessageBoxes());
      tApp()->SetNoUserInteraction(false);
      uitest::ModalAnswers answers({[](wxDialog* d) {
        EXPECT_TRUE(uitest::PumpUntil([d] { return d->IsShownOnScreen(); }, 5000)) << "the message box did not show";
        uitest::Screenshot(d, "export_refused_hidden_field.png", 300);
        d->EndModal(wxID_OK);
      }});
      frame->ExportImport().DoExportByIOTag(doc, HALVORFILE_TAG);
      tApp()->SetNoUserInteraction(true);
      ASSERT_EQ(1u, answers.titles.size());
      EXPECT_EQ(g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), answers.titles[0].ToStdWstring());
      EXPECT_FALSE(tFileExists(copy));
    }
    doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// The entry list sorted by the English notes, which bob may not see: his
// list goes by the English terms, anna's by the notes; neither his rows,
// nor their terms column, nor his recent entries show him a note.
TEST_F(ExportRightsWindow, TheListSortedByAFieldTheUserMayNotSee) {
  std::vector<std::wstring> notes;  // the notes as anna's rows show them
  for (const dbtest::tsAccount& c : {dbtest::kBobThenAnna[1], dbtest::kBobThenAnna[0]}) {
    SCOPED_TRACE(std::wstring(c.user));
    const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/sorted_" + c.user + L".sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
    ASSERT_NO_FATAL_FAILURE(HideEnglishNotesFromBob(ds));
    frame->SetSize(1024, 740);
    CSection* w = OpenDatabaseWindow(frame, ds, std::wstring(c.user) + L":" + c.password);
    ASSERT_TRUE(w);
    tcDocument* doc = w->GetDocument();
    const tcElement* english = doc->GetDTD()->FindElementByName(L"English");
    tcAttribute* note = english ? english->FindAttributeByName(L"Note") : nullptr;
    ASSERT_TRUE(note);
    tSetIndexByOfDocument(doc, note);
    Evt_IndexBy.Trigger(nullptr, note);
    const tcAttribute* term = english->FindAttributeByName(L"Term");
    EXPECT_EQ(c.everyRight ? note : term, w->Model().List().SortBy()) << "bob's list goes by the terms he sees";
    for (int row : {0, 1}) w->Model().Selection().SelectRow(row, true);
    std::vector<std::wstring> shown;
    for (int r = 0; r < w->Model().List().NumRows(); ++r)
      for (int column : {0, 1}) shown.push_back(w->Entries().ShownText(r, column));
    for (const std::wstring& recent : w->Entries().RecentTexts()) shown.push_back(recent);
    if (c.everyRight) {
      for (int r = 0; r < w->Model().List().NumRows(); ++r)
        if (w->Entries().ShownText(r, 0).size() > 10) notes.push_back(w->Entries().ShownText(r, 0).substr(0, 10));
      EXPECT_FALSE(notes.empty()) << "the sample has English notes";
    } else {
      for (const std::wstring& text : shown)
        for (const std::wstring& n : notes) EXPECT_EQ(std::wstring::npos, text.find(n)) << tToUTF8(text);
      EXPECT_EQ(L"backup", w->Entries().ShownText(0, 0).substr(0, 6)) << "the English terms in order";
    }
    uitest::Screenshot(frame, c.everyRight ? "sorted_by_note_anna.png" : "sorted_by_note_bob.png", 1000);
    doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

}  // namespace
