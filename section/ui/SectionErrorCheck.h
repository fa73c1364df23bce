#pragma once
// The error-check part of a section window: the document error check of the
// section, whose report goes to the search pane's results view
// (SectionErrorCheck.cpp).
#include <cstdint>
#include <functional>
#include <string>

#include "section/ui/SectionPart.h"

class CSearchPart;
class tcDocument;
class tcEntry;

class CErrorCheckPart : public CSectionPart {
 public:
  // search: whose results view shows the report; showSearchPage: brings
  // the window's search page to the front.
  // The part holds the commands of the report's fix links while it lives.
  CErrorCheckPart(CSection& host, CSearchPart& search, std::function<void()> showSearchPage);
  ~CErrorCheckPart() override;
  // Runs the checks and shows the report on the search page.
  // Whether the report is shown (false: the window shows no section).
  bool DoErrorCheck();
  // Whether the report's fixes of the structure are for the document: one
  // no other user shares (a shared structure changes in the structure
  // editor). The report offers them, and their links run, only there, for
  // a user with the right to edit the structure.
  static bool FixesStructureOf(const tcDocument* doc);

 private:
  // The report's fixes (ErrorCheckLinks.cpp): a child relation or an
  // element order the structure lacks (FixesStructureOf, the privilege and
  // a Yes asked), and
  // "FIX_REDUNDANTWHITESPACE:<entry ID>" or ":ALL".
  static void DeclareLinks(tcCommandDeclarations& d);
  // Whether the structure was changed (false: declined, refused, or
  // nothing to change).
  bool FixChildRelation(const std::wstring& args);
  bool FixElementOrder(const std::wstring& args);
  void FixRedundantWhitespace(const std::wstring& args);
  // The entry of an ID: the selected one, else the section's.
  tcEntry* EntryOfID(uint32_t id) const;
  CSearchPart& m_Search;
  std::function<void()> m_ShowSearchPage;
};
