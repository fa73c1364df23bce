#pragma once
// What a TBX, TMX or XLIFF file had before a node (comments, processing
// instructions) is kept by the interchange formats (import/); every delete
// route, the core's and the subsystems' below import/ too, reaches that
// keeper through this service, installed by the composition root.
#include <string>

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
  // The run of white space the file's writer puts before node's end tag
  // where node keeps none there (its place's in the file's layout), in
  // run; false where doc keeps no layout of its file. The interface's own
  // body knows none.
  virtual bool EndRun(const tcDocument& doc, const tcNode& node, std::wstring& run);
};

// tService<tiMarkupBeforeLeaving>().KeepBefore for node of doc; nothing for
// a null document or node.
void tKeepMarkupBeforeDelete(tcDocument* doc, const tcNode* node);
// tService<tiMarkupBeforeLeaving>().EndRun for node of doc; false for a
// null document.
bool tKeptFileEndRun(const tcDocument* doc, const tcNode& node, std::wstring& run);
