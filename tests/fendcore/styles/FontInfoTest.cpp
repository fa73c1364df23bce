/*
 * Installs a fixed font list, builds a document with two style sets, and checks which fonts
 * tGetFontInfo reports as used and which of those the provider cannot supply. The provider is
 * global state, so the test sets it first and resets it last.
 */
#include <gtest/gtest.h>

#include "fendcore/model/Document.h"
#include "fendcore/docstyles/FontInfo.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/unicode/Fonts.h"

namespace {

class FixedFonts : public tcFontProvider {
 public:
  std::vector<std::wstring> ListFaces() override { return {L"DejaVu Sans", L"Noto Serif"}; }
  std::wstring Substitute(const std::wstring&) override { return L""; }
};

}  // namespace

TEST(FontInfo, ListsFontsPerStyleSetAndTheMissingOnes) {
  tSetFontProvider(std::make_unique<FixedFonts>());
  tcDocument doc;
  auto* a = new tcStyles();
  auto* b = new tcStyles();
  auto* s1 = new tcStyleElement(4);
  s1->SetFont(L"DejaVu Sans");
  auto* s2 = new tcStyleElement(4);
  // Neither listed by FixedFonts nor given a substitute there, so this face must come out as both
  // used and missing.
  s2->SetFont(L"Gentium Plus");
  auto* s3 = new tcStyleElement(5);  // inherits its font
  a->AddStyle(s1);
  a->AddStyle(s3);
  b->AddStyle(s2);
  doc.AddStyleSet(a);
  doc.AddStyleSet(b);

  tsFontInfo info;
  ASSERT_TRUE(tGetFontInfo(&doc, info));
  EXPECT_EQ(info.fonts, (std::set<std::wstring>{L"DejaVu Sans", L"Gentium Plus"}));
  // Three styles but two uses: s3 names no font of its own and adds no entry.
  ASSERT_EQ(info.uses.size(), 2u);
  EXPECT_EQ(info.uses[1].nStyleSet, 1);
  EXPECT_EQ(info.uses[1].pStyle, s2);
  EXPECT_EQ(info.missing, (std::set<std::wstring>{L"Gentium Plus"}));
  EXPECT_FALSE(tGetFontInfo(nullptr, info));
  tSetFontProvider(nullptr);
}
