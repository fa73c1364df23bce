#include "statistics/WordCounts.h"
#include "fendcore/dtd/Bookkeeping.h"

#include <vector>

#include "common/Privileges.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Node.h"
#include "fendcore/words/WordParser.h"

void tStatsCountWords(tsWordCounts& counts, const tcNode* node) {
  // An explicit stack: documents can nest deeper than the call stack allows.
  std::vector<const tcNode*> pending;
  if (node) pending.push_back(node);
  while (!pending.empty()) {
    const tcNode* n = pending.back();
    pending.pop_back();
    const int kind = n->GetClassType();
    if (kind == NODE_TEXTNODE) {
      const uint64_t w = tCountWords(static_cast<const tcText*>(n)->GetTextW());
      counts.nDataWords += w;
      counts.nTextWords += w;
      if (const tcNode* parent = n->GetParent())
        if (const tcElement* e = parent->GetElement()) counts.mapElementTextWords[e] += w;
    } else if (kind != NODE_ERROR) {
      if (const tcElement* e = n->GetElement()) {
        for (int i = 0; i < e->GetNumAttributes(); ++i) {
          const tcAttribute* a = e->GetAttribute(i);
          // A field the user at work may not see counts no words, nor
          // what an import keeps to write its file.
          if (!a || a->GetType() == ATTR_NDATA || tFieldHiddenFromUser(tGetNodeDoc(n), e, a) ||
              tIsKeptFileAttribute(a))
            continue;
          const uint64_t w = tCountWords(n->GetAttributeDisplayAsString(a, L","));
          counts.nDataWords += w;
          counts.mapAttrWords[a] += w;
        }
      }
    }
    for (int i = n->GetNumChildren() - 1; i >= 0; --i)
      if (const tcNode* c = n->GetChild(i)) pending.push_back(c);
  }
}
