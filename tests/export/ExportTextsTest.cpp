// The exports' reasons for what they could not write are in the interface's
// language.
#include <gtest/gtest.h>

#include <functional>

#include "export/ExportCommon.h"
#include "export/ExportXMLFormatted.h"
#include "export/SQLOutputFiles.h"
#include "fendcore/base/Text.h"
#include "support/ScopedTranslation.h"

namespace {

// Makes two exports fail on purpose, one with no output folder open and one with no document or
// path, and checks that the reason each returns is the translation of its message key. A reason
// fixed in the code would not equal the bracketed text.
TEST(ExportTexts, ReasonsInTheTranslationsWords) {
  const struct {
    const char* key;
    const wchar_t* translation;
    std::function<std::wstring()> why;
  } cases[] = {
      {"EXPORT_SQL_NO_OUTPUT_FOLDER", L"<kein Ausgabeordner offen>",
       [] {
         tcSQLOutputFiles files;
         std::wstring error;
         EXPECT_FALSE(files.AddBesideFiles(L"styles.css", "body {}", error));
         return error;
       }},
      {"EXPORT_XMLF_NO_FILE", L"<keine Datei zu schreiben>",
       [] {
         std::wstring error;
         EXPECT_FALSE(tExportXMLFSection(nullptr, 0, L"", SExportOptions(), &error, nullptr));
         return error;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Must be in force before c.why() runs, as the failing export picks up the text there.
    const testsupport::tcScopedTranslation localised(c.key, c.translation);
    EXPECT_EQ(c.why(), c.translation);
  }
}

}  // namespace
