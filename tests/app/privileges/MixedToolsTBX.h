#pragma once
// The TBX file two tools wrote (one spells "é" as "&#233;"), read as a
// termbase: the document the tests of rights over a TBX termbase begin
// with.
#include <gtest/gtest.h>

#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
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

}  // namespace privtest
