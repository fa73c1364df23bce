#pragma once
#include "fendcore/app/Service.h"

class tiCommandTarget;
class wxWindow;

// The preview's formatting and search toolbar: the toolbar lives with the
// main window's toolbars, whose implementation the composition root
// installs. Without one the preview has no toolbar. Its tools are the
// preview commands of the section windows ("preview.bold", ...,
// "preview.find_next"), run through the registry on the window handed in.
class tiPreviewToolbars : public tiService {
 public:
  static constexpr const char* kServiceName = "preview_toolbars";
  const char* ImplementationName() const override { return "unattended"; }
  // A new toolbar on the preview panel (parent) whose tools run their
  // commands on target (the preview's document window). Null: none.
  virtual wxWindow* Make(wxWindow* /*parent*/, tiCommandTarget* /*target*/) { return nullptr; }
};
