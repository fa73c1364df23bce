// The monkey's edits of a database document: the entry is checked out
// before it changes, and the change reaches the saved entry.
#include <gtest/gtest.h>

#include <vector>

#include "support/TestSupport.h"
#include "fendcore/app/AppContext.h"
#include "StressUiTestSupport.h"
#include "common/RequestLoad.h"
#include "fendcore/model/References.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/Section.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "stresstest/Monkey.h"

namespace {

class MonkeyDatabase : public FrameTestFixture {};

TEST_F(MonkeyDatabase, CrossReferenceIsCheckedOutAndSaved) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  // WriteFixture and both OpenDocument calls share this string, so the fixture, the edit and the
  // reopened document all work on one database file in the fixture's own directory.
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|zv_";
  {
    dbtest::ScopedSettings settings;
    dbtest::WriteFixture(ds);
  }
  const std::wstring open = L"anna:secret?odbc|" + ds;
  frame->Documents().OpenDocument(open, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  auto* io = tDatabaseIO(tApp()->GetCurrentIO());
  ASSERT_TRUE(io);
  auto* window = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  ASSERT_TRUE(window);
  tcLanguage* english = tApp()->GetCurrentDoc()->GetSection(0);
  tcEntry* apple = nullptr;
  for (int i = 0; i < english->GetNumEntries(); ++i)
    if (english->GetEntry(i)->GetLemmaSignL() == L"apple") apple = english->GetEntry(i);
  ASSERT_TRUE(apple);
  // Kept as a number because apple belongs to the document that is closed below; after reopening,
  // only the ID can find the entry again.
  const uint32_t id = apple->GetID();
  // Test_AddRef is given no entry, only the document, so the test first makes sure that apple is
  // the selected one.
  window->Model().Selection().SelectEntry(id, true);
  ASSERT_EQ(window->Model().Selection().SelectedEntry(), apple);
  // Baseline for the check after the edit: a checkout held there must have come from the edit
  // itself, not from opening or selecting.
  EXPECT_FALSE(io->HoldsCheckout(id));

  {
    // The scope covers the edit alone; saving, closing and reopening run after it has ended.
    stresstest::RunningScope running(17);
    Test_AddRef(window->GetDocument(), false);
  }
  std::vector<tcNode*> refs;
  apple->FindDescendantsOfClassKind(NODE_REFERENCES, refs);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_TRUE(io->HoldsCheckout(id)) << "the entry was changed without being checked out";
  EXPECT_TRUE(apple->HasChanged());
  ASSERT_TRUE(frame->Documents().Save());

  // Opened again: the saved entry holds the new cross-reference.
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(open, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  tcEntry* saved = nullptr;
  for (int i = 0; i < tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(); ++i)
    if (tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(i)->GetID() == id) saved = tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(i);
  ASSERT_TRUE(saved);
  tRequestLoadAll(tApp()->GetCurrentDoc(), nullptr, false);
  // The vector still holds a node pointer from the closed document. Emptying it keeps that stale
  // entry from being counted as the saved cross-reference.
  refs.clear();
  saved->FindDescendantsOfClassKind(NODE_REFERENCES, refs);
  EXPECT_EQ(refs.size(), 1u);
}

}  // namespace
