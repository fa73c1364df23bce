#pragma once
// The structured JSON form of node trees:
//   {"id":N,"element":"name","attrs":{"attr":"value",...},"children":[...]}
// with text nodes as {"text":"..."}, CDATA as {"cdata":"..."}, error nodes
// as {"error":code,"text":"..."} and the records of cross-reference nodes
// as "refs":[{"entry":E,"type":T,"senses":[S,...]},...]. List values are
// item texts joined by ",".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class tcNode;
class tcDocument;
class tcDTD;

// Writes the tree as JSON into out (replacing its content). leaveOut (may
// be null) names fields (element ID, attribute ID) not to write; an error
// node under an element with such a field is written without its text.
void tGenerateJSON(const tcNode* node, std::wstring& out,
                   const std::function<bool(uint32_t, uint32_t)>* leaveOut = nullptr);
std::wstring tGenerateJSON(const tcNode* node, const std::function<bool(uint32_t, uint32_t)>* leaveOut = nullptr);

class tcParseToDocTreeJSON {
 public:
  // Builds the tree(s) of text (one object or an array of objects) as the
  // last children of parent. IDs are kept when free, else renumbered.
  // Returns -1 on success, else the offset of the first error (nothing is
  // added then).
  long Parse(const std::wstring& text, tcNode* parent, tcDocument* doc, const tcDTD* dtd = nullptr);
  tcNode* GetFirstNode() const { return m_pFirst; }

 private:
  tcNode* m_pFirst = nullptr;
};
