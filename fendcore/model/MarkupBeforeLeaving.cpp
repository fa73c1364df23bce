#include "fendcore/model/MarkupBeforeLeaving.h"

void tiMarkupBeforeLeaving::KeepBefore(tcDocument&, const tcNode&) {}

void tKeepMarkupBeforeDelete(tcDocument* doc, const tcNode* node) {
  if (doc && node) tService<tiMarkupBeforeLeaving>().KeepBefore(*doc, *node);
}
