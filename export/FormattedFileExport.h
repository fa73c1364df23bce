#pragma once
// The core's formatted file exports (HTML, RTF, plain text) as the format
// pages of the export options dialog choose them: the HTML output mode,
// template and style sheets; the RTF running header, colours and
// alphabetic sections; the text export of every style set. The export
// options (which entries, which fields, the format choices) apply to each:
// the data options pick the entries (tExportEntryPassesDataOptions); an
// incomplete entry gets "? " (HTML: a span of class "incomplete") with the
// incomplete marker; the date and user stamps go out only with timestamps
// and user names (then also where no style shows them, as " [name: value]"
// at the end of the entry); the notes fields only with notes.
#include <string>
#include <vector>

class tcDocument;
class tcEntry;
class tiReporter;
struct SExportOptions;
struct tsHTMLExportOptions;
struct tsRTFOptions;

// HTML to path. Output mode 0: one page. Mode 1: one page per initial
// letter of each section ("<stem>_<letter>.html"; "<stem>_<section>_<letter>.html"
// when the document has more than one section) and path an index of
// them. Mode 2: one page per entry ("<stem>_<entry ID>.html") and path an
// index of the headwords linking to them, unless the preference
// "/Exporters/HTML" "GenerateIndex" (default on) is off. With a template
// file each page is the template with "{{title}}" replaced by the
// escaped title and "{{content}}" by the entries; with style sheets the
// styles are classes whose rules the page's head holds. The settings of
// "/Exporters/HTML" in the page's store: "GenerateHTMLHeader" off writes
// the body's content only (no head, no body element; the style sheet's
// rules in a style block before it); "FilenameQuery", a query on each
// entry (fendcore/model/Query.h), names the entry's file in mode 2
// ("<text>.html" beside path, "_<entry ID>" added to an empty or taken
// name); "OverridePathImages" is the folder or address of the images.
// Image fields go out as images; the page's image path, when its override
// is on, else that setting, takes the place of the image file's folder.
// written gets every file written, in order. False with a reason in error (nothing more is
// written after a failure).
//
// Each export below writes its files through the atomic write; reporter is
// the caller's: it is asked once before files of the names written beside
// path are replaced, and told in one warning of the files replaced that had
// other names (hard links, which keep the old contents).
bool tExportHTMLFiles(tcDocument* doc, const std::wstring& path, const SExportOptions& options,
                      const tsHTMLExportOptions& page, std::vector<std::wstring>& written, std::wstring& error,
                      tiReporter& reporter);

// RTF to path with the running header (the title on every page), the
// styles' text colours and, with bSplitAlphabet, an RTF section with a
// heading per initial letter. The settings of "/Exporters/RichTextFormat"
// in the page's store: "GenerateParagraphStyles" gives every paragraph
// style an entry in the RTF style sheet (named by its element and
// attribute) that its paragraphs name; "SplitIntoNFiles" (else
// "SplitIntoFilesOfNEntriesEach") above 0 writes the entries, in order,
// into N files of even size (else files of N entries each) named
// "<stem>_1.rtf", "<stem>_2.rtf" ... instead of path, without alphabetic
// sections. written gets every file written, in order.
bool tExportRTFFiles(tcDocument* doc, const std::wstring& path, const SExportOptions& options,
                     const tsRTFOptions& page, std::vector<std::wstring>& written, std::wstring& error,
                     tiReporter& reporter);
bool tExportRTFFile(tcDocument* doc, const std::wstring& path, const SExportOptions& options,
                    const tsRTFOptions& page, std::wstring& error, tiReporter& reporter);

// Plain text to path in the current style set; with allStyleSets every
// style set of the document to a file of its own, "<stem> - <set>.txt"
// (path itself is not written then unless the document has no style set).
bool tExportTextFiles(tcDocument* doc, const std::wstring& path, const SExportOptions& options, bool allStyleSets,
                      std::vector<std::wstring>& written, std::wstring& error, tiReporter& reporter);

// The letter an entry files under in alphabetic sections: the first
// character of its headword (else its first term) in upper case; "#" when
// that is no letter or digit.
std::wstring tEntryInitial(const tcDocument* doc, const tcEntry* entry);
