#pragma once
// The error-check part of a section window: the document error check of the
// section, whose report goes to the search pane's results view
// (SectionErrorCheck.cpp).
#include <functional>

#include "section/ui/SectionPart.h"

class CSearchPart;

class CErrorCheckPart : public CSectionPart {
 public:
  // search: whose results view shows the report; showSearchPage: brings
  // the window's search page to the front.
  CErrorCheckPart(CSection& host, CSearchPart& search, std::function<void()> showSearchPage)
      : CSectionPart(host), m_Search(search), m_ShowSearchPage(std::move(showSearchPage)) {}
  // Runs the checks and shows the report on the search page.
  void DoErrorCheck();

 private:
  CSearchPart& m_Search;
  std::function<void()> m_ShowSearchPage;
};
