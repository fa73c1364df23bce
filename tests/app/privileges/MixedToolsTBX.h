#pragma once
// The TBX file two tools wrote (one spells "é" as "&#233;"), read as a
// termbase: the document the tests of rights over a TBX termbase begin
// with.
#include <gtest/gtest.h>

#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "import/TBXImporter.h"

namespace privtest {

inline std::string MixedToolsTBXPath() {
  return std::string(NOMYRA_SOURCE_DIR) + "/tests/data/interchange/mixed-tools-basic.tbx";
}

// Reads the file into doc as the TBX import does (call it under
// ASSERT_NO_FATAL_FAILURE).
inline void ReadMixedToolsTBX(tcDocument& doc) {
  tcTBXImporter in;
  in.AttachDoc(&doc);
  const int opened = in.OpenDatasource(tFromUTF8(MixedToolsTBXPath()));
  int step = 0, r = opened > 0 ? 1 : -1;
  while (r > 0) r = in.LoadDictionary(step);
  in.DetachDoc();
  ASSERT_GT(opened, 0);
  ASSERT_EQ(0, r);
}

// User management on in doc, with anna ("secret"), who may see every
// field, and bob ("pw"), who may not see the terms: every language's
// "Term" (call it under ASSERT_NO_FATAL_FAILURE).
inline void AddAnnaAndBobWithoutTerms(tcDocument& doc) {
  tcUserManager* users = doc.GetUserManager();
  users->SetEnabled(true);
  ASSERT_TRUE(users->AddUser(L"anna", L"secret"));
  tcUser* bob = users->AddUser(L"bob", L"pw");
  ASSERT_TRUE(bob);
  const tcDTD* dtd = doc.GetDTD();
  for (int i = 0; i < dtd->GetNumElements(); ++i)
    if (const tcAttribute* term = dtd->GetElement(i)->FindAttributeByName(L"Term"))
      bob->SetAttrPrivileges(dtd->GetElement(i)->GetID(), term->GetID(), 0);
}

}  // namespace privtest
