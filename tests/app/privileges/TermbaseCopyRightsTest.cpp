// A termbase read from a TBX file, copied by a user who may not see some
// terms: what he publishes and the backup he writes hold none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/OnlineExporter.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "MixedToolsTBX.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

// Published by a user who may not see the French terms, no French term is
// on the site, not in a concept's title, its page, the lists of terms nor
// the search keys, while the English terms are; a user who may see them
// publishes them too.
TEST(TermbaseCopyRights, ATermTheUserMayNotSeeIsNotPublished) {
  tcServiceDoubles services;
  tcDocument doc;
  ASSERT_NO_FATAL_FAILURE(privtest::ReadMixedToolsTBX(doc));
  // The line element of the French terms, and its term field.
  const tcElement* french = nullptr;
  const tcAttribute* term = nullptr;
  for (const tcNode* line : doc.GetSection(0)->GetEntry(0)->GetChildren()) {
    const tcElement* e = line->GetElement();
    const tcAttribute* t = e ? e->FindAttributeByName(L"Term") : nullptr;
    if (t && line->GetAttributeS(t).find(L" du matin") != std::wstring::npos) french = e, term = t;
  }
  ASSERT_TRUE(french && term) << "no French term line";
  for (const auto who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    testsupport::LogOnAsFieldViewer(doc, who, french->GetID(), term->GetID());
    testsupport::TempDir dir;
    SOnlineExportOptions o;
    o.bDeleteEntries = o.bUpdateIndexes = o.bOptimizeTables = false;
    o.bGenerateTableFullText = true;
    o.sOutputFolder = dir.wpath();
    tcOnlineExporter x;
    ASSERT_TRUE(x.Init(&doc, &o, SExportOptions()));
    ASSERT_EQ(1, x.ExportSections(&doc));
    x.Output.Close();
    std::string site;
    for (const std::wstring& path : x.Output.GetFilePaths()) site += testsupport::ReadFile(tToUTF8(path));
    const bool shown = who != testsupport::teFieldViewer::MayNotSeeIt;
    for (const char* french : {"carte du", "du matin", "du midi"})
      EXPECT_EQ(shown, site.find(french) != std::string::npos) << french << "\n" << site;
    for (const char* english : {"menu", "breakfast", "lunch"}) EXPECT_NE(std::string::npos, site.find(english)) << english;
  }
  testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
}

// A backup written by a user who may not see the English terms, which
// the concepts' headwords are kept as, holds the concepts headed by their
// French terms; opened, it shows no English term anywhere. A user who may
// see them backs the headwords up as they are.
TEST(TermbaseCopyRights, ABackupHoldsNoHeadwordKeptAsATermTheUserMayNotSee) {
  tcServiceDoubles services;
  tcDocument doc;
  ASSERT_NO_FATAL_FAILURE(privtest::ReadMixedToolsTBX(doc));
  const tcEntry* first = doc.GetSection(0)->GetEntry(0);
  const tcElement* english = nullptr;
  const tcAttribute* term = nullptr;
  for (const tcNode* line : first->GetChildren()) {
    const tcElement* e = line->GetElement();
    const tcAttribute* t = e ? e->FindAttributeByName(L"Term") : nullptr;
    if (t && line->GetAttributeS(t) == first->GetLemmaSignL()) english = e, term = t;
  }
  ASSERT_TRUE(english && term) << "no line holds the headword";
  const std::vector<std::pair<std::wstring, std::wstring>> heads = {
      {L"breakfast caf\u00e9", L"caf\u00e9 du matin"}, {L"caf\u00e9 menu", L"carte du caf\u00e9"},
      {L"lunch caf\u00e9", L"caf\u00e9 du midi"}};
  for (const auto who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    testsupport::LogOnAsFieldViewer(doc, who, english->GetID(), term->GetID());
    testsupport::TempDir dir;
    const std::wstring path = dir.wpath() + L"/backup.nomyra";
    {
      // As a backup writes it (frame/ui/DocumentBackups.cpp).
      tcHalvorFile out;
      out.AttachDoc(&doc);
      out.LeaveOutFields(tHiddenFieldsFilter(&doc));
      ASSERT_EQ(0, out.ExportDictionary(path, SExportOptions()));
      out.DetachDoc();
    }
    const bool shown = who != testsupport::teFieldViewer::MayNotSeeIt;
    tcDocument back;
    tcHalvorFile in;
    in.AttachDoc(&back);
    ASSERT_GT(in.OpenDatasource(path), 0);
    int step = 0, r = 0;
    do r = in.LoadDictionary(step);
    while (r > 0);
    ASSERT_EQ(0, r);
    ASSERT_EQ(heads.size(), (size_t)back.GetSection(0)->GetNumEntries());
    std::wstring all;
    for (int i = 0; i < back.GetSection(0)->GetNumEntries(); ++i) {
      const tcEntry* e = back.GetSection(0)->GetEntry(i);
      const tcEntry* was = static_cast<const tcEntry*>(doc.FindNodeByID(e->GetID()));
      ASSERT_NE(nullptr, was);
      const auto head = std::find_if(heads.begin(), heads.end(), [&](const auto& h) { return h.first == was->GetLemmaSignL(); });
      ASSERT_NE(heads.end(), head);
      EXPECT_EQ(shown ? head->first : head->second, e->GetLemmaSignL());
      all += e->GetLemmaSignL() + L"\n" + e->GenerateXML(false, true);
    }
    in.DetachDoc();
    for (const auto& h : heads) EXPECT_EQ(shown, all.find(h.first) != std::wstring::npos) << tToUTF8(all);
    // Nor in the file's own spellings of its texts, which the import kept.
    const std::wstring spellings = back.GetProperties()->GetValue(L"/TBX", L"SpellingsAsWritten", L"");
    EXPECT_EQ(shown, spellings.find(L"breakfast caf&#233;") != std::wstring::npos) << tToUTF8(spellings);
  }
  testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
}

}  // namespace
