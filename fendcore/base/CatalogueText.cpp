#include "fendcore/base/CatalogueText.h"

#include <atomic>

namespace {
// The program has one interface catalogue: it, once installed.
std::atomic<const tiCatalogueTexts*> g_texts{nullptr};
}  // namespace

void tSetCatalogueTexts(const tiCatalogueTexts* texts) { g_texts.store(texts, std::memory_order_release); }

std::wstring tCatalogueText(const char* key, const std::initializer_list<std::wstring>& args) {
  if (const tiCatalogueTexts* texts = g_texts.load(std::memory_order_acquire))
    return texts->FillCatalogueText(key, args);
  return std::wstring(key, key + std::char_traits<char>::length(key));
}
