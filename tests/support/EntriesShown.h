#pragma once
// What the preview and the entry as text show of every entry of a
// document, for the tests of how a document's texts read.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/render/Render.h"
#include "preview/Format.h"

namespace testsupport {

// The text a reader sees of a page: its tags left out, its entities read.
inline std::wstring PageText(const std::string& html) {
  std::string out;
  bool inTag = false;
  for (char c : html) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) out += c;
  }
  std::wstring text = tFromUTF8(out);
  for (const auto& e : {std::make_pair(L"&nbsp;", L" "), std::make_pair(L"&lt;", L"<"), std::make_pair(L"&gt;", L">"),
                        std::make_pair(L"&quot;", L"\""), std::make_pair(L"&#39;", L"'"), std::make_pair(L"&amp;", L"&")})
    tStrReplace(text, e.first, e.second);
  return text;
}

struct tsEntriesShown {
  std::wstring page;  // the preview of each entry: its HTML, or its text as read (PageText)
  std::wstring text;  // the entry as text of each
};

// Every entry of every section of doc, each one's preview and entry as
// text ended by a line break.
inline tsEntriesShown EntriesShown(tcDocument* doc, bool pageAsRead) {
  tsEntriesShown shown;
  for (int s = 0; s < doc->GetNumSections(); ++s)
    for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i) {
      tcEntry* entry = doc->GetSection(s)->GetEntry(i);
      std::string html;
      EXPECT_TRUE(Entry2HTML(html, entry, nullptr, nullptr, false, false, false, nullptr, nullptr));
      shown.page += (pageAsRead ? PageText(html) : tFromUTF8(html)) + L"\n";
      shown.text += tEntryToFormattedText(doc, entry) + L"\n";
    }
  return shown;
}

}  // namespace testsupport
