// A termbase read from a TBX file two tools wrote (one spells "é" as
// "&#233;") and saved into a database by anna, who may see every field;
// bob may not see the terms. The file's own spellings of its texts (the
// document's "SpellingsAsWritten"), which hold the terms as the file wrote
// them, reach anna's sessions alone: bob's opening leaves them out, the rest
// of the file's form comes in, and his save of the properties keeps them
// stored as they were for anna. So do the concepts' headwords, which the
// import keeps as their first terms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "MixedToolsTBX.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadedSession.h"
#include "storage/ODBC.h"
#include "storage/PgServer.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace keptspellingsdb {

const wchar_t kTBX[] = L"/TBX";

struct tsSession : dbtest::tsSessionOf<tcODBC> {
  using tsSessionOf::tsSessionOf;
  std::wstring Form(const wchar_t* name) { return doc.GetProperties()->GetValue(kTBX, name, L""); }
  bool Has(const wchar_t* name) { return doc.GetProperties()->PropertyExists(kTBX, name); }
  std::string Problems() const { return tToUTF8(Errors()); }
};

class KeptSpellingsInDatabase {
 protected:
  // The TBX file read and saved into ds by anna; its spellings and
  // encoding as read.
  void Store(const std::wstring& ds) {
    tcDocument doc;
    ASSERT_NO_FATAL_FAILURE(privtest::ReadMixedToolsTBX(doc));
    // bob may not see the terms: every language's "Term".
    ASSERT_NO_FATAL_FAILURE(privtest::AddAnnaAndBobWithoutTerms(doc));
    m_spellings = doc.GetProperties()->GetValue(kTBX, L"SpellingsAsWritten", L"");
    m_encoding = doc.GetProperties()->GetValue(kTBX, L"XMLEncoding", L"");
    ASSERT_NE(std::wstring::npos, m_spellings.find(L"breakfast caf&#233;")) << "the term as the file wrote it";
    ASSERT_FALSE(m_encoding.empty());
    tcODBC out;
    out.AttachDoc(&doc);
    out.SetAuthCredentials(L"anna", L"secret");
    const int saved = out.SaveAs(ds);
    std::wstring errors;
    for (const std::wstring& e : out.GetSaveErrors()) errors += e + L"\n";
    out.DetachDoc();
    ASSERT_EQ(1, saved) << tToUTF8(errors);
  }

  void OnlyAReaderOfEveryFieldGetsTheSpellings(const std::wstring& ds) {
    tcServiceDoubles doubles;
    ASSERT_NO_FATAL_FAILURE(Store(ds));
    tsSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << anna.Problems();
    EXPECT_EQ(m_spellings, anna.Form(L"SpellingsAsWritten"));
    {
      tsSession bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok) << bob.Problems();
      ASSERT_FALSE(tFieldsHiddenFromUser(&bob.doc).empty()) << "bob sees every field";
      EXPECT_FALSE(bob.Has(L"SpellingsAsWritten")) << "bob's opening holds the file's spelling of the hidden terms";
      EXPECT_EQ(m_encoding, bob.Form(L"XMLEncoding")) << "the rest of the file's form comes in";
      // bob's save of the properties (a setting of his) writes the table
      // again: the spellings stay as anna's save stored them, and his
      // document still does not hold them after it.
      bob.doc.GetProperties()->SetString(L"Options", L"Zoom", L"2");
      std::vector<tcEntry*> saved;
      ASSERT_EQ(0, bob.io.Save(saved)) << bob.Problems();
      EXPECT_FALSE(bob.Has(L"SpellingsAsWritten")) << "bob's save took the spellings into his document";
    }
    // The owner's second session reads bob's setting and the spellings
    // whole.
    tsSession again(ds, L"anna", L"secret");
    ASSERT_TRUE(again.ok) << again.Problems();
    EXPECT_EQ(L"2", again.doc.GetProperties()->GetValue(L"Options", L"Zoom", L"")) << "bob's save wrote the properties";
    EXPECT_EQ(m_spellings, again.Form(L"SpellingsAsWritten"));
    EXPECT_EQ(m_encoding, again.Form(L"XMLEncoding"));
    // anna's first session saves after bob: hers are kept too.
    anna.doc.GetProperties()->SetString(L"Options", L"Columns", L"3");
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, anna.io.Save(saved)) << anna.Problems();
    EXPECT_EQ(m_spellings, anna.Form(L"SpellingsAsWritten"));
    tsSession third(ds, L"anna", L"secret");
    ASSERT_TRUE(third.ok) << third.Problems();
    EXPECT_EQ(m_spellings, third.Form(L"SpellingsAsWritten"));
    EXPECT_EQ(L"2", third.doc.GetProperties()->GetValue(L"Options", L"Zoom", L""));
  }

  // Each concept's headword as anna and bob see it, in the list before
  // the concept is read (its header alone) and once read: anna sees it,
  // bob, who may not see the term it is kept as, does not, and the list
  // names the concept by its ID. bob's save of a definition he may see
  // keeps the headword stored for anna.
  void TheHeadwordOfAConceptNotReadYetIsHiddenWithItsTerm(const std::wstring& ds) {
    tcServiceDoubles doubles;
    ASSERT_NO_FATAL_FAILURE(Store(ds));
    const std::vector<std::wstring> headwords = {L"breakfast caf\u00e9", L"caf\u00e9 menu", L"lunch caf\u00e9"};
    for (const wchar_t* user : {L"anna", L"bob"}) {
      SCOPED_TRACE(tToUTF8(user));
      const bool anna = user == std::wstring(L"anna");
      tsSession s(ds, user, anna ? L"secret" : L"pw", false);
      ASSERT_TRUE(s.ok) << s.Problems();
      // As the window holds the document: its entries read through its IO.
      tcCheckoutController controller(&s.doc);
      controller.SetIO(&s.io);
      tcLanguage* section = s.doc.GetSection(0);
      ASSERT_EQ(headwords.size(), (size_t)section->GetNumEntries());
      for (bool read : {false, true}) {
        SCOPED_TRACE(read ? "read" : "listed");
        for (int i = 0; i < section->GetNumEntries(); ++i) {
          tcEntry* e = section->GetEntry(i);
          if (read) {
            bool invalidated = false;
            ASSERT_TRUE(s.io.LoadEntry(e, invalidated)) << s.Problems();
            e = section->GetEntry(i);
          }
          ASSERT_EQ(read, e->GetNumChildren() > 0);
          EXPECT_EQ(headwords[i], e->GetLemmaSignL()) << "as stored";
          EXPECT_EQ(anna ? headwords[i] : L"", tHeadwordShownToUser(e));
          EXPECT_EQ(anna ? headwords[i] : L"(" + std::to_wstring(e->GetID()) + L")", tHeadwordLabelForUser(e));
          EXPECT_EQ(anna, tFoundByHeadwordShownToUser(e));
        }
      }
      if (anna) continue;
      tcEntry* concept = section->GetEntry(0);
      std::vector<tcNode*> nodes;
      concept->GetAllDescendants(nodes);
      bool edited = false;
      for (tcNode* n : nodes)
        if (n->IsClass(NODE_TEXTNODE) && static_cast<tcText*>(n)->GetTextW() == L"A caf\u00e9 that serves breakfast") {
          static_cast<tcText*>(n)->SetText(L"A caf\u00e9 that serves breakfast all day");
          edited = true;
        }
      ASSERT_TRUE(edited);
      concept->SetChanged(true, true);
      std::vector<tcEntry*> saved;
      ASSERT_EQ(0, s.io.Save(saved)) << s.Problems();
      EXPECT_EQ(L"", tHeadwordShownToUser(concept));
    }
    tsSession again(ds, L"anna", L"secret");
    ASSERT_TRUE(again.ok) << again.Problems();
    const tcEntry* concept = again.doc.GetSection(0)->GetEntry(0);
    EXPECT_EQ(headwords[0], concept->GetLemmaSignL());
    EXPECT_NE(std::wstring::npos, concept->GenerateXML(false, true).find(L"breakfast all day")) << "bob's save";
  }

  std::wstring m_spellings, m_encoding;
};

class SQLiteKeptSpellingsInDatabase : public ::testing::Test, public KeptSpellingsInDatabase {
 protected:
  void SetUp() override {
    if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  testsupport::TempDir m_dir;
  dbtest::ScopedSettings m_settings;
};

TEST_F(SQLiteKeptSpellingsInDatabase, OnlyAReaderOfEveryFieldGetsTheFilesSpellings) {
  OnlyAReaderOfEveryFieldGetsTheSpellings(L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/kept.sqlite");
}

TEST_F(SQLiteKeptSpellingsInDatabase, TheHeadwordOfAConceptNotReadYetIsHiddenWithItsTerm) {
  TheHeadwordOfAConceptNotReadYetIsHiddenWithItsTerm(L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/head.sqlite");
}

class PostgreSQLKeptSpellingsInDatabase : public PgTestSuite, public KeptSpellingsInDatabase {
 protected:
  dbtest::ScopedSettings m_settings;
};

TEST_F(PostgreSQLKeptSpellingsInDatabase, OnlyAReaderOfEveryFieldGetsTheFilesSpellings) {
  OnlyAReaderOfEveryFieldGetsTheSpellings(L"NomyraTest|ks_");
}

TEST_F(PostgreSQLKeptSpellingsInDatabase, TheHeadwordOfAConceptNotReadYetIsHiddenWithItsTerm) {
  TheHeadwordOfAConceptNotReadYetIsHiddenWithItsTerm(L"NomyraTest|kh_");
}

}  // namespace keptspellingsdb
