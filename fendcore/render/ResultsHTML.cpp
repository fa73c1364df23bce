#include "fendcore/render/ResultsHTML.h"
#include "fendcore/base/UserText.h"

#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"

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

std::wstring tSegmentRunsHTML(const std::vector<tsSegmentRun>& runs) {
  std::wstring out;
  for (const tsSegmentRun& run : runs) out += run.IsCode() ? tCodeMarkerHTML(run.marker) : PageText(run.text);
  return out;
}

void tcResultsHTMLGenerator::GenerateLines(std::wstring& out, int resultIndex,
                                           const std::vector<tsLineInfo>& lines) {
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
    const std::wstring text = line.runs.empty() ? PageText(line.sText) : tSegmentRunsHTML(line.runs);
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
