#pragma once
// What a TBX, TMX or XLIFF file had before a node (comments, processing
// instructions) is kept by the interchange formats (import/); every delete
// route, the core's and the subsystems' below import/ too, reaches that
// keeper through this service, installed by the composition root.
#include "fendcore/app/Service.h"

class tcDocument;
class tcNode;

class tiMarkupBeforeLeaving : public tiService {
 public:
  static constexpr const char* kServiceName = "markup_before_leaving";
  const char* ImplementationName() const override { return "unattended"; }
  // Before node leaves the tree of doc: the comments and processing
  // instructions its file had before it stay where they stood. The
  // interface's own body keeps nothing.
  virtual void KeepBefore(tcDocument& doc, const tcNode& node);
};

// tService<tiMarkupBeforeLeaving>().KeepBefore for node of doc; nothing for
// a null document or node.
void tKeepMarkupBeforeDelete(tcDocument* doc, const tcNode* node);
