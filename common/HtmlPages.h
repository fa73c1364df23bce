#pragma once
// Engine-independent parts of the HTML views: the web layout engine
// selection, the page files handed to the web view, link and script helpers,
// and the rendering of one entry to HTML.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

// Text for a page: HTML special characters escaped (quotes included), as
// UTF-8.
std::string tEscapeHTMLUTF8(const std::wstring& text);
// Page text (UTF-8) that does not break between its words: every " " as
// "&nbsp;".
std::string tHTMLNonBreakingSpaces(const std::string& text);

// The translation of a key, escaped for HTML, in UTF-8 (the pages' text).
namespace loc {
std::string TrHtml(const char* key);
}  // namespace loc

// The engine for a stored setting: 0 stays wxHtmlWindow; every other value
// (the old Edge and Internet Explorer choices included) is the web view.
int tMapWebLayoutEngine(long stored);
// Reads "/WebLayoutEngine/SelectedBrowserComponent" (absent: 2) into
// tApp()->Switches().nWebLayoutEngine. False when there is no settings object.
bool tInitWebLayoutEngineSelection();

// True when the link goes to the mail handler: it starts with "mailto:"
// (scheme compared without regard to case).
bool tIsMailtoLink(const std::wstring& url);

// Page files for the web view, written into the private temporary folder
// (created exclusively, owner-only). The newest kMaxFiles stay on disk; each
// further file deletes the oldest.
class tcPageFileStore {
 public:
  static constexpr size_t kMaxFiles = 32;
  ~tcPageFileStore();
  // Writes the page bytes to a new "zvTmp*.html" file. False (and no file
  // kept) when it could not be created or written.
  bool Write(const std::string& page8, std::wstring& path);
  const std::deque<std::wstring>& Files() const { return m_Files; }
  // Deletes every file still listed.
  void Clear();

 private:
  std::deque<std::wstring> m_Files;  // oldest first
};
// The program's store, used by every web view.
tcPageFileStore& tPageFiles();

// The links every HTML view understands: "plov://openlink:" followed by an
// address opens it in the system's browser (the address gets "http://" in
// front unless it names a scheme of its own), by the registry's command
// "page.open_link", run as the link of its word "openlink" with the address
// as written its argument. True when handled.
bool tHandleCommonLink(const std::wstring& link);
// Declares the common links' command (once: none where it is declared).
class tcCommandRegistry;
void tDeclareCommonLinks(tcCommandRegistry& commands);
// The address a link's text names: as it stands when it begins with a
// scheme ("https:", "mailto:"), with "http://" in front otherwise.
std::wstring tOpenLinkAddress(const std::wstring& text);
// The address that a "plov://openlink:" link opens; "" for any other link.
std::wstring tOpenLinkTarget(const std::wstring& link);

// The URL of a local file for a page shown in the selected engine: with the
// web view "file:///" + path (unless it already starts so), with
// wxHtmlWindow the path; spaces as "%20" and backslashes as "/".
std::wstring tMakeHTMLFileURL(const std::wstring& path);
std::wstring tMakeHTMLFileURLFor(const std::wstring& path, int engine);

// The URL the web view loads for a target: http:// and https:// addresses
// (and file: URLs) unchanged, anything else is a file path.
std::wstring tWebViewURLForTarget(const std::wstring& target);

// The script that replaces the content of element id with html (UTF-8),
// every value escaped for a JavaScript string literal; the element is
// marked as one whose content the program writes (data-nomyra-content).
std::wstring tScriptForSetElementContent(const std::wstring& id, const std::string& html8);

// The rendering of one entry (Entry2HTML) lives with the section format
// record in preview/Format.h.
