#pragma once
// Document names as the main window opens them, and the recent-documents
// entries made from what it opened.
//
// A document name is an optional credentials prefix ("user?" or
// "user:password?"), then either "tag|data source" (an IO registry tag) or a
// plain data source (a file path). The user part ends at the first "?",
// which must not be the first character; the password starts after the
// first ":" of that part.
#include <string>

struct tsDocumentName {
  std::wstring sUser;
  std::wstring sPassword;
  bool bHasTag = false;       // "tag|source" form
  std::wstring sTag;          // with bHasTag
  std::wstring sDatasource;   // the text after the first "|", or the whole plain name
};

tsDocumentName tParseDocumentName(const std::wstring& name);

// The IO tag that opens a plain name: "TBXImporter" for ".tbx",
// "XLIFFImporter" for ".xliff"/".xlf", "TMXImporter" for ".tmx" (any case),
// "XMLImporter" when the name ends with ".xml" exactly (or "xmlgeneric" when
// pickGeneric is set, the stress tester's random pick), else the native
// document file "zvdict".
std::wstring tIOTagForPlainName(const std::wstring& name, bool pickGeneric = false);

// The recent-documents entry "tag|data source".
std::wstring tMRUEntry(const std::wstring& tag, const std::wstring& datasource);

// Overwrites every character with "D" (the length stays), so that
// credentials do not linger in memory.
void tWipeText(std::wstring& text);
