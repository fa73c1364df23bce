#pragma once
#include <functional>
#include <string>

#include "fendcore/app/Service.h"

class wxWindow;

// What the preview's formatting and search toolbar calls: its show-tags,
// search and styling buttons. Each may be empty.
struct tsPreviewToolbarSlots {
  std::function<void()> showTags;
  std::function<void(const std::wstring& text, int forward)> search;
  std::function<void()> bold, italic, underline, strikeThrough, superscript, subscript;
};

// The preview's formatting and search toolbar: the toolbar lives with the
// main window's toolbars, whose implementation the composition root
// installs. Without one the preview has no toolbar.
class tiPreviewToolbars : public tiService {
 public:
  static constexpr const char* kServiceName = "preview_toolbars";
  const char* ImplementationName() const override { return "unattended"; }
  // A new toolbar on the preview panel (parent) for the view's window; its
  // buttons call the slots (with the show-tags callback). Null: none.
  virtual wxWindow* Make(wxWindow* /*parent*/, wxWindow* /*viewWindow*/, const tsPreviewToolbarSlots& /*slots*/) {
    return nullptr;
  }
};
