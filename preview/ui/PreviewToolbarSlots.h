#pragma once
#include <functional>
#include <string>

// What the preview's formatting and search toolbar calls: its show-tags,
// search and styling buttons. Each may be empty.
struct tsPreviewToolbarSlots {
  std::function<void()> showTags;
  std::function<void(const std::wstring& text, int forward)> search;
  std::function<void()> bold, italic, underline, strikeThrough, superscript, subscript;
};
