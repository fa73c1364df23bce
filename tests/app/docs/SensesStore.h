#pragma once
// A database document for the tests of commands over many entries of one
// opened as a large one: three entries (bank, cat, dog), each with a
// definition of its own ("a sense of bank"), stored at ds with its
// accounts (dbtest::StoreWithAccounts).
#include <gtest/gtest.h>

#include <string>

#include "fendcore/model/Language.h"
#include "section/SectionDocs.h"
#include "storage/LoadedSession.h"

namespace dbtest {

inline void StoreThreeSenses(const std::wstring& ds) {
  sectiontest::Dict dict({L"bank", L"cat", L"dog"}, true);
  for (int i = 0; i < dict.section->GetNumEntries(); ++i) {
    tcEntry* e = dict.section->GetEntry(i);
    e->ParseXML(L"<Sense><Definition Definition=\"a sense of " + e->GetLemmaSignL() + L"\"/></Sense>",
                dict.doc.get(), 0);
  }
  ASSERT_NO_FATAL_FAILURE(StoreWithAccounts(*dict.doc, ds));
}

}  // namespace dbtest
