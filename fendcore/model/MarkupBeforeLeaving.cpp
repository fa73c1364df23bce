/*
 * Supplies the service's fallback bodies, which keep nothing and know no white space, and two
 * wrappers that turn null pointers away before asking the service.
 */
#include "fendcore/model/MarkupBeforeLeaving.h"

void tiMarkupBeforeLeaving::KeepBefore(tcDocument&, const tcNode&) {}

bool tiMarkupBeforeLeaving::EndRun(const tcDocument&, const tcNode&, std::wstring&) { return false; }

bool tKeptFileEndRun(const tcDocument* doc, const tcNode& node, std::wstring& run) {
  return doc && tService<tiMarkupBeforeLeaving>().EndRun(*doc, node, run);
}

void tKeepMarkupBeforeDelete(tcDocument* doc, const tcNode* node) {
  if (doc && node) tService<tiMarkupBeforeLeaving>().KeepBefore(*doc, *node);
}
