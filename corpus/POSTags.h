#pragma once
// Part-of-speech tagged texts (files whose extension is exactly "pos"): each
// word is followed by a tag such as "_N" or "_V+eng".
#include <cstdint>
#include <string>
#include <vector>

class tcNode;

// True for a tagged text's path.
bool tIsPOSTaggedPath(const std::wstring& path);
// The alternatives put after the query when a search from an entry reads a
// tagged text: "(" + tags that fit the entry's parts of speech + ")", with
// every tag escaped so that it matches literally. Empty without an entry or
// for a text that is not tagged.
std::wstring tBuildPOSTagPattern(const std::wstring& path, const tcNode* entry);
// The tag alternatives before escaping and bracketing, in order.
std::wstring tPOSTagAlternatives(const tcNode* entry);
// The same from the entry's values: part of speech (10003, null when the
// entry has no such attribute), the attributes 10049 and 10031, and its
// headword.
std::wstring tPOSTagAlternativesFor(const std::vector<uint32_t>* pos, const std::vector<uint32_t>& v49,
                                    const std::vector<uint32_t>& v31, const std::wstring& lemma);
// Removes every tag from the text.
void tStripPOSTags(std::wstring& text);
