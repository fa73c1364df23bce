// Document names as the main window opens them: credentials prefix, IO tag
// syntax, and the IO chosen for a plain file name.
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "frame/DocumentName.h"

// Checks the text forms of a document name through tables of input and expected result. A name is
// split into user, password, IO tag and data source; a plain file name is given an IO by its
// ending; and credentials are masked for display or wiped. The masking test runs the parser too,
// since both must agree on what counts as credentials.
TEST(DocumentName, FormsAndCredentials) {
  struct Case {
    std::wstring name, user, password, tag, source;
    bool hasTag;
  } cases[] = {
      {L"ann:secret?odbc|DSN=terms", L"ann", L"secret", L"odbc", L"DSN=terms", true},
      {L"ann?zvdict|/data/a.nomyra", L"ann", L"", L"zvdict", L"/data/a.nomyra", true},
      {L"?odbc|x", L"", L"", L"?odbc", L"x", true},  // a leading "?" belongs to the name
      {L"?plain", L"", L"", L"", L"?plain", false},
      {L"|only source", L"", L"", L"", L"only source", true},
      {L"zvdict|a|b", L"", L"", L"zvdict", L"a|b", true},
      {L"u:p:q?t|s", L"u", L"p:q", L"t", L"s", true},
      {L"/home/me/file.nomyra", L"", L"", L"", L"/home/me/file.nomyra", false},
  };
  for (const Case& c : cases) {
    // The first ":" ends the user and the first "|" the tag, so "u:p:q?t|s" gives password "p:q",
    // and "zvdict|a|b" keeps "a|b" as its source.
    const tsDocumentName n = tParseDocumentName(c.name);
    EXPECT_EQ(n.sUser, c.user) << c.name;
    EXPECT_EQ(n.sPassword, c.password) << c.name;
    // An empty tag alone does not tell "|only source" from "?plain"; this flag does.
    EXPECT_EQ(n.bHasTag, c.hasTag) << c.name;
    EXPECT_EQ(n.sTag, c.tag) << c.name;
    EXPECT_EQ(n.sDatasource, c.source) << c.name;
  }
}

TEST(DocumentName, PlainNamesPickTheirIO) {
  // Only the last path component counts, so "dir.tbx/file" has no extension and gets the default,
  // zvdict. Case is ignored for XlF, TBX and TSV, but "a.XML" and "a.xml" pick different IOs.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"a.nomyra", L"zvdict"},        {L"a.XML", L"zvdict"},          {L"a.xml", L"XMLImporter"},
      {L"a.XlF", L"XLIFFImporter"},    {L"b.xliff", L"XLIFFImporter"}, {L"c.TBX", L"TBXImporter"},
      {L"d.tmx", L"TMXImporter"},      {L"noext", L"zvdict"},          {L"dir.tbx/file", L"zvdict"},
      {L"t.csv", L"csv"},              {L"t.TSV", L"csv"},             {L"cedict_ts.u8", L"cedict"},
  };
  for (const auto& c : cases) EXPECT_EQ(tIOTagForPlainName(c.first), c.second) << c.first;
  EXPECT_EQ(tIOTagForPlainName(L"a.xml", true), L"xmlgeneric");
}

TEST(DocumentName, CredentialsAreMaskedAndWiped) {
  // The mask has a fixed width and does not show how long the credentials were.
  EXPECT_EQ(tMaskDocumentName(L"ann:secret?odbc|x"), L"***?odbc|x");
  EXPECT_EQ(tMaskDocumentName(L"?odbc|x"), L"?odbc|x");
  EXPECT_EQ(tMaskDocumentName(L"/a/b.nomyra"), L"/a/b.nomyra");
  // Whatever the parser takes as user and password is masked, also when it
  // holds the characters of a path or a tag.
  for (const std::wstring name : {L"anna:Se/cr3t?zvdict|/a.nomyra", L"anna:Se\\cr|3t?/a.nomyra",
                                  L"/a/b?.nomyra", L"http://h/p?q=1", L"u:p:q?t|s"}) {
    const tsDocumentName parsed = tParseDocumentName(name);
    const std::wstring masked = tMaskDocumentName(name);
    EXPECT_EQ(masked.find(parsed.sUser + L":" + parsed.sPassword), std::wstring::npos) << masked;
    // Searching for an empty string succeeds at position 0, so names without a password must skip
    // this check.
    if (!parsed.sPassword.empty()) EXPECT_EQ(masked.find(parsed.sPassword), std::wstring::npos) << masked;
    EXPECT_EQ(masked.substr(0, 4), L"***?") << masked;
  }
  std::wstring secret = L"pass word";
  tWipeText(secret);
  // Overwritten in place, one character for each of the nine, with the length kept.
  EXPECT_EQ(secret, L"DDDDDDDDD");
  EXPECT_EQ(tMRUEntry(L"zvdict", L"/a"), L"zvdict|/a");
}
