// A termbase read from a TBX file, published by a user who may not see the
// French terms: no French term is on the site, not in a concept's title,
// its page, the lists of terms nor the search keys, while the English
// terms are; a user who may see them publishes them too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/OnlineExporter.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "MixedToolsTBX.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

TEST(PublishedTermRights, ATermTheUserMayNotSeeIsNotPublished) {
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

}  // namespace
