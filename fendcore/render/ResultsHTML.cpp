#include "fendcore/render/ResultsHTML.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"

#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/render/Render.h"

#include <algorithm>

namespace {

// A text of the model as the user reads it on a page, its line breaks kept.
std::wstring PageText(const std::wstring& markup) {
  std::wstring text = tEscapeHTMLChars(tMarkupToUserText(markup, teUserText::Show));
  tStrReplace(text, L"\n", L"<br>");
  return text;
}

}  // namespace

std::wstring tLineWords(const tsLineInfo& line) {
  return line.runs.empty() ? line.sText : tSegmentRunsWords(line.runs);
}

std::wstring tCodeMarkerHTML(const std::wstring& label) {
  // Both views draw it (the web view and wxHtmlWindow, whose spans know
  // colours and font sizes, not borders); the blanks keep it off the words.
  // A marker is one piece: the web view keeps "bpt 1" on one line however
  // narrow the page (wxHtmlWindow reads no white-space and breaks it where
  // a word would break).
  return L"<span class=\"code-marker\" "
         L"style=\"font-size:smaller;color:#3c4a78;background-color:#e3e7f3;white-space:nowrap;\">&nbsp;" +
         tEscapeHTMLChars(tMarkupToUserText(label, teUserText::Line)) + L"&nbsp;</span>";
}

namespace {

// A run of words with the highlights on its text nodes marked: each a
// range of the run's text (a node's offsets moved by where its text
// begins, kept inside that node's text); a range overlapping one marked
// before it is left out, as on an entry's page.
std::wstring MarkedRunHTML(const tsSegmentRun& run, const std::vector<tsHighlight>& highlights) {
  struct tsRange {
    size_t start, len;
    const tsHighlight* h;
  };
  std::vector<tsRange> ranges;
  for (size_t i = 0; i < run.sources.size(); ++i) {
    const size_t at = run.sources[i].at;
    const size_t size = (i + 1 < run.sources.size() ? run.sources[i + 1].at : run.text.size()) - at;
    for (const tsHighlight& h : highlights) {
      if (h.pNode != run.sources[i].node || h.pAttr) continue;
      const size_t start = h.nStart < 0 ? 0 : std::min(size_t(h.nStart), size);
      const size_t len = h.nStart < 0 || h.nLength < 0 ? size - start : std::min(size_t(h.nLength), size - start);
      ranges.push_back({at + start, len, &h});
    }
  }
  if (ranges.empty()) return PageText(run.text);
  std::stable_sort(ranges.begin(), ranges.end(), [](const tsRange& l, const tsRange& r) { return l.start < r.start; });
  std::wstring out;
  size_t pos = 0;
  bool first = true;
  for (const tsRange& r : ranges) {
    if (!first && r.start < pos) continue;
    first = false;
    out += PageText(run.text.substr(pos, r.start - pos));
    out += PageText(r.h->style.sBeforeI);
    out += tFromUTF8(tcHTMLGenerator::HighlightOpening(*r.h));
    out += PageText(run.text.substr(r.start, r.len));
    out += L"</span>";
    out += PageText(r.h->style.sAfterI);
    pos = r.start + r.len;
  }
  return out + PageText(run.text.substr(pos));
}

}  // namespace

std::wstring tSegmentRunsHTML(const std::vector<tsSegmentRun>& runs, const std::vector<tsHighlight>* highlights) {
  std::wstring out;
  for (const tsSegmentRun& run : runs) {
    if (run.IsCode())
      out += tCodeMarkerHTML(run.marker);
    else
      out += highlights ? MarkedRunHTML(run, *highlights) : PageText(run.text);
  }
  return out;
}

void tcResultsHTMLGenerator::GenerateLines(std::wstring& out, int resultIndex, const std::vector<tsLineInfo>& lines,
                                           const std::vector<tsHighlight>* highlights) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const tsLineInfo& line = lines[i];
    // The language as the file has it ("en_US" too), escaped: a quote or
    // bracket in it cannot end the attribute.
    const std::wstring& lang = line.sLang;
    out += L"<div style=\"margin:0.1em 0.3em;\"";
    if (!lang.empty()) {
      out += L" lang=\"" + tEscapeHTMLChars(lang) + L"\"";
      if (tIsRightToLeftLanguage(lang)) out += L" dir=\"rtl\"";
    }
    out += L">";
    // The label as it stands ("fs:fs", "tool-id"), escaped.
    if (!line.sLang.empty())
      out += L"<span style=\"color:#808080;font-size:smaller;\">" + tEscapeHTMLChars(line.sLang) + L"</span> ";
    // The line's text as the user reads it, its line breaks kept.
    const std::wstring text = line.runs.empty() ? PageText(line.sText) : tSegmentRunsHTML(line.runs, highlights);
    if (resultIndex >= 0) {
      out += L"<a href=\"plov://TEXT_COMMAND_MENU/" + std::to_wstring(resultIndex) + L"/" + std::to_wstring(i) +
             L"\" style=\"text-decoration:none;color:inherit;\">" + text + L"</a>";
    } else {
      out += text;
    }
    out += L"</div>\n";
  }
  if (resultIndex >= 0 && !lines.empty()) {
    out += L"<div style=\"margin:0.1em 0.3em;font-size:smaller;\"><a href=\"plov://MULTIDOC_CREATE_ENTRY_ALL_LINES/" +
           std::to_wstring(resultIndex) + L"\">Add all lines as a new entry</a></div>\n";
  }
}
