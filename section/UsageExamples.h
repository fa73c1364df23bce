#pragma once
// Usage examples handed over by the corpus tool: the interchange text
// ("<Sarvio><sentence>example<source>citation</source></sentence>...")
// and the parts of an example line the user's patterns cut out.
#include <string>
#include <vector>

class tcDocument;
class tcNode;

struct tsInterchangeSentence {
  std::wstring example;  // entities resolved
  std::wstring source;   // as written
};

// The sentences of an interchange text; empty when the text does not begin
// with "<Sarvio>", parses into nothing, holds errors or is over 4 MB.
std::vector<tsInterchangeSentence> tParseSarvioInterchange(const std::wstring& text);

struct tsExtractedExample {
  std::wstring example;
  std::wstring translation;
};
// Group 1 of the first match of each pattern (empty patterns: none), trimmed;
// both searches run on the line as received. An empty extracted example
// keeps the line.
tsExtractedExample tExtractExample(const std::wstring& line, const std::wstring& examplePattern,
                                   const std::wstring& translationPattern);

// Where a new usage example goes: the target when it may take one more
// example element, else its nearest ancestor that may; null when none may.
tcNode* tExampleParent(tcNode* target, tcDocument* doc);
