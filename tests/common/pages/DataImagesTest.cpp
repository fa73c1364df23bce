// Pictures of the data folder, and the icon theme's stand-ins for the ones
// an installation lacks.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/DataImages.h"
#include "fendcore/base/Text.h"
#include "support/TestSupport.h"

namespace {

void Put(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  testsupport::WriteFile(path, "picture");
}

struct ThemeFolder {
  explicit ThemeFolder(const std::string& folder) { tSetIconThemeFolder(tFromUTF8(folder)); }
  ~ThemeFolder() { tSetIconThemeFolder(L"/usr/share/icons/Adwaita"); }
};

TEST(DataImages, OwnFileThenThemeIconByMeaningElseNone) {
  testsupport::TempDir data, theme;
  Put(data.file("Images/Menu/Help.png"));
  ThemeFolder use(theme.path());
  for (const char* f : {"48x48/legacy/help-browser.png", "32x32/places/user-trash.png",
                        "scalable/actions/go-up-symbolic.svg", "48x48/legacy/go-up.svg"})
    Put(theme.file(f));
  const std::wstring folder = data.wpath() + L"/";
  struct {
    const wchar_t* relative;
    std::string want;  // "" for none
  } const cases[] = {
      {L"Images/Menu/Help.png", data.file("Images/Menu/Help.png")},  // the folder's own
      {L"Images/MustHave/Help_32x32.png", theme.file("48x48/legacy/help-browser.png")},
      {L"Images/Menu/Dustbin.png", theme.file("32x32/places/user-trash.png")},  // case of the name ignored
      {L"Images/Menu/Up.png", theme.file("scalable/actions/go-up-symbolic.svg")},  // symbolic when no colour one
      {L"Images/Menu/Down.png", ""},                                            // the theme lacks it
      {L"Images/Splash.png", ""},                                               // no meaning known
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.relative));
    EXPECT_EQ(tFromUTF8(c.want), tDataImageFile(folder, c.relative));
  }
  EXPECT_EQ(L"", tThemeIconFile(L"../legacy/help-browser")) << "names are not paths";
}

}  // namespace
