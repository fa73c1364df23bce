#pragma once
// Reading a file through an IO into a document, and keeping another tool's
// file as a Nomyra file, as File > Compare reads the file it compares with.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"

namespace testsupport {

// Reads path into doc through io, which stays attached.
inline ::testing::AssertionResult LoadThrough(tcIO& io, const std::string& path, tcDocument& doc) {
  io.AttachDoc(&doc);
  io.OpenDatasource(tFromUTF8(path));
  int counter = 0;
  const int r = io.LoadDictionary(counter);
  if (r == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " did not load (" << r << ")";
}

// Another tool's file read by reader, saved as the Nomyra file native and,
// with right, read back from it as File > Compare reads it.
inline void KeepAsNomyraFile(tcIO& reader, const std::string& source, const std::wstring& native,
                             std::unique_ptr<tcDocument>* right = nullptr) {
  {
    tcDocument other;
    ASSERT_TRUE(LoadThrough(reader, source, other));
    reader.DetachDoc();
    tcHalvorFile file;
    file.SetDoc(&other);
    ASSERT_GE(file.SaveAs(native), 0);
    file.SetDoc(nullptr);
  }
  if (!right) return;
  *right = std::make_unique<tcDocument>();
  tcHalvorFile file;
  file.AttachDoc(right->get());
  ASSERT_GT(file.OpenDatasource(native), 0);
  int counter = 0;
  int step;
  while ((step = file.LoadDictionary(counter)) > 0) {
  }
  ASSERT_EQ(0, step);
  (*right)->OnLoaded();
  file.DetachDoc();
}

}  // namespace testsupport
