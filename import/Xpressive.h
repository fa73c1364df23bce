#pragma once
// The regular-expression importer's steps, without a window: the six rule
// texts kept in a document, pre-processing input files with
// search-and-replace rules, cutting them into one entry per piece
// (segmentation), parsing each entry's text into nodes by a grammar of
// regular-expression rules, and post-processing by rules or a Lua script.
//
// The post-process script is carried by the document, so it runs only for
// a trusted document and sandboxed (the rule of document scripts).
#include <functional>
#include <string>
#include <vector>

class tcDocument;
class tcNode;
class tcProgress;

// Search-and-replace rules: one "search->replace" a line; "#" comments.
struct tsSearchReplaceRules {
  std::vector<std::wstring> aSearch;
  std::vector<std::wstring> asReplacements;
};
// False with the message to show when a line is malformed or a search
// pattern does not compile. post: the wording of the post-process rules.
bool tReadSearchReplaceRules(const std::wstring& text, bool post, tsSearchReplaceRules& out, std::wstring& message);

// Applies one rule to every attribute value and text node of the subtree.
void tRegReplaceInTree(tcNode* node, const std::wstring& search, const std::wstring& replacement);

// Counts of characters left unparsed in a subtree.
int tCountUnparsedAttributeChars(const tcNode* node);
int tCountUnparsedTextChars(const tcNode* node);
// The text of a regular-expression error code.
std::wstring tXpressiveErrorText(int code);

class tcXpressiveSteps {
 public:
  std::wstring m_sPreProcessRules, m_sPostProcessRules, m_sPostProcessLua, m_sSegmentRules, m_sParseRules,
      m_sInputFiles;
  int m_nSection = 0;  // working section
  // Shows a message (the window's message box; logs when unset).
  std::function<void(const std::wstring&)> m_Message;

  // Rule texts kept as attributes of the document's dictionary node. Load
  // is false (with a message, nothing changed) when a required one is missing;
  // Save when the user at work may not edit the structure (with the rights
  // sentence, nothing changed).
  bool Load(tcDocument* doc);
  bool Save(tcDocument* doc);

  // Where the pre-processed copies go: empty for "Preprocessed" in the
  // user's cache folder (tGetUserCacheFolder).
  std::wstring m_sCopiesRoot;

  // The folder of the pre-processed copies of the input folder's files
  // (below the copies' root, named by the input folder's path), ending with
  // "/"; empty without an input folder.
  std::wstring CopiesFolder() const;
  // Files matching the input pattern (a folder followed by "/*.*"), sorted:
  // the input files (never a file ending in ".preprocessed"), or the copies
  // of the copies folder that match the pattern followed by ".preprocessed".
  std::vector<std::wstring> InputFiles(bool preprocessed) const;
  // The input file whose pre-processed copy the path is: what a message
  // names, the copy being the program's own work file.
  std::wstring InputOfCopy(const std::wstring& copy) const;
  // Writes the copy "<name>.preprocessed" of every input file into the
  // copies folder, nothing beside the input, and removes the copies there
  // whose input is gone; false after a bad rule, a copy not written or a
  // cancel.
  bool Preprocess(tcProgress* progress);
  // Replaces the working section's entries by one per piece of the
  // pre-processed files.
  bool Segment(tcDocument* doc);
  bool Postprocess(tcDocument* doc);
  // Runs the post-process script for the document opened from dataSource.
  bool PostprocessLua(tcDocument* doc, const std::wstring& dataSource);
  // Parses entries first .. end-1 of the working section with m_sParseRules;
  // returns false when the rules could not be read.
  bool DoParse(tcDocument* doc, int first, int end);

 private:
  void Message(const std::wstring& text) const;
};
