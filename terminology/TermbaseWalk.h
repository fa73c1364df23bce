#pragma once
// Walks shared by the terminology tools: every entry of every section, and
// the term attribute of every termbase language.
#include <functional>
#include <vector>

class tcAttribute;
class tcDocument;
class tcNode;

// Calls fn(section index, entry) for each entry of each section, in order.
void tForEachEntry(const tcDocument* doc, const std::function<void(int section, tcNode* entry)>& fn);
// The term attributes of the languages, in the term special type's order.
std::vector<const tcAttribute*> tTermAttributes(const tcDocument* doc);
