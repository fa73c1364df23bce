// The entry list of a database termbase keeps the field it is sorted by
// while the user may not see it: the sample termbase in a SQLite database,
// its list indexed by the English terms, which bob may not see. bob's list
// goes by the German terms, the English ones chosen still; once anna, in a
// program of her own, lets him see them and his window reads the users
// again, his list is sorted by them; taken away again, it goes by the
// German terms once more.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Headwords.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/Section.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

class HiddenSortFieldWindow : public FrameTestFixture {
 protected:
  // The section's entries in its order.
  std::vector<const tcEntry*> SectionOrder() const {
    std::vector<const tcEntry*> out;
    const tcLanguage* section = tApp()->GetCurrentDoc()->GetSection(0);
    for (int i = 0; i < section->GetNumEntries(); ++i) out.push_back(section->GetEntry(i));
    return out;
  }
  std::vector<std::wstring> RowValues() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < window->Model().List().NumRows(); ++i)
      out.push_back(window->Model().List().Rows().GetRowValue(i));
    return out;
  }
  // bob's window reads the users again (its change poll), then has its
  // idle passes.
  void ReadTheUsersAgain() {
    auto* io = tDatabaseIO(tApp()->GetCurrentIO());
    ASSERT_TRUE(io);
    bool invalidated = false;
    ASSERT_TRUE(io->CheckDocUpToDate(nullptr, invalidated));
    int rounds = 0;
    uitest::PumpUntil([&] {
      window->Refreshes().DoIdleWork();
      return ++rounds > 3;
    });
  }
  std::wstring ds;
  CSection* window = nullptr;
};

TEST_F(HiddenSortFieldWindow, TheChosenFieldIsSortedByOnceTheUserMaySeeIt) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/sorted.sqlite";
  ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
  ASSERT_NO_FATAL_FAILURE(SetFieldRightOf(ds, L"bob", L"English", L"Term", 0));
  window = OpenDatabaseWindow(frame, ds, L"bob:pw");
  ASSERT_TRUE(window);
  const tcAttribute* english = window->Model().List().SortBy(true);
  ASSERT_TRUE(english) << "a termbase's list is indexed by its terms";
  ASSERT_EQ(english->GetName(), L"Term");
  std::vector<std::wstring> englishTerms;
  for (const tcEntry* e : SectionOrder()) englishTerms.push_back(e->GetChild(0)->GetAttributeSByName(L"Term"));
  struct tsStep {
    const char* what;
    int rights;  // bob's rights on the English terms, -1: as they are
    bool sorted;
  };
  const tsStep steps[] = {{"bob may not see the English terms", -1, false},
                          {"anna lets him see them", ATTRRIGHT_SHOW | ATTRRIGHT_EDIT, true},
                          {"anna takes the right away again", 0, false}};
  for (const tsStep& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.rights >= 0) {
      ASSERT_NO_FATAL_FAILURE(SetFieldRightOf(ds, L"bob", L"English", L"Term", step.rights));
      ASSERT_NO_FATAL_FAILURE(ReadTheUsersAgain());
    }
    EXPECT_EQ(window->Model().List().SortBy(true), english) << "the choice is kept";
    const tcAttribute* by = window->Model().List().SortBy();
    ASSERT_TRUE(by && by->GetOwnerElement());
    EXPECT_EQ(by->GetOwnerElement()->GetName() + L"/" + by->GetName(), step.sorted ? L"English/Term" : L"German/Term");
    const std::vector<std::wstring> values = RowValues();
    for (size_t i = 0; i + 1 < values.size(); ++i)
      EXPECT_LE(tCmpHeadwordsBySection(tApp()->GetCurrentDoc()->GetSection(0), values[i], values[i + 1]), 0)
          << "the rows sorted by the terms they show: " << tToUTF8(values[i]) << ", " << tToUTF8(values[i + 1]);
    EXPECT_EQ(step.sorted, std::find(values.begin(), values.end(), L"spell checker") != values.end());
    if (!step.sorted) {
      // Neither column names an English term.
      for (int i = 0; i < window->Entries().ShownRowCount(); ++i)
        for (int column : {0, 1}) {
          const std::wstring shown = window->Entries().ShownText(i, column);
          std::wstring item;
          for (const wchar_t ch : shown + L",") {
            if (ch != L',' && ch != L'[' && ch != L']') {
              item += ch;
              continue;
            }
            const size_t a = item.find_first_not_of(L' '), b = item.find_last_not_of(L' ');
            if (a != std::wstring::npos)
              EXPECT_EQ(std::count(englishTerms.begin(), englishTerms.end(), item.substr(a, b - a + 1)), 0) << tToUTF8(shown);
            item.clear();
          }
        }
      if (step.rights < 0) uitest::Screenshot(frame, "list_indexed_by_a_hidden_field.png");
    }
  }
}

}  // namespace
