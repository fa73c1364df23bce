#pragma once
// Shared by the native-file and database benchmarks: a generated TBX
// imported into a document, and a native file opened whole.
#include <memory>
#include <string>
#include <vector>

#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"

namespace bench {

inline std::unique_ptr<tcDocument> ImportTbx(const std::string& path) {
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tApp()->SetNoUserInteraction(true);
  auto doc = std::make_unique<tcDocument>();
  tcTBXImporter io;
  io.AttachDoc(doc.get());
  io.OpenDatasource(tFromUTF8(path));
  int n = 0;
  if (io.LoadDictionary(n) != 0) doc.reset();
  io.DetachDoc();
  tSetPreferenceStore(nullptr);
  return doc;
}

inline std::unique_ptr<tcDocument> OpenNative(const std::wstring& path) {
  auto doc = std::make_unique<tcDocument>();
  tcHalvorFile io;
  io.AttachDoc(doc.get());
  io.OpenDatasource(path);
  int percent = 0, r;
  do r = io.LoadDictionary(percent);
  while (r > 0);
  if (r < 0) doc.reset();
  return doc;
}

}  // namespace bench
