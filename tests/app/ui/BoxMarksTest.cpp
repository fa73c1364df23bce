// The marks of ticked, half-ticked and chosen boxes: drawn from the theme's
// pictures, so that a document's window brings no SVG renderer into the
// process (app/main/WindowGraphics.h).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main/WindowGraphics.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

using namespace testsupport;

namespace {

struct tsPixels {
  int blue = 0;        // the theme's ticked box: blue behind the mark
  int lightInBlue = 0; // near-white pixels between blue ones on their row: the mark
};

// The indicator of a box: the control's first pixels from the left, as
// high as the control.
tsPixels CountIndicator(wxWindow* box) {
  tsPixels n;
  const wxRect r = box->GetScreenRect();
  const int width = std::min(r.width, r.height + 8);
  std::vector<unsigned char> rgb;
  if (!CaptureScreen(r.x, r.y, width, r.height, rgb)) return n;
  for (int y = 0; y < r.height; ++y) {
    int firstBlue = -1, lastBlue = -1;
    const auto at = [&](int x) { return &rgb[(size_t)(y * width + x) * 3]; };
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = at(x);
      if (p[2] > 150 && p[2] > p[0] + 60) {
        ++n.blue;
        if (firstBlue < 0) firstBlue = x;
        lastBlue = x;
      }
    }
    for (int x = firstBlue + 1; firstBlue >= 0 && x < lastBlue; ++x) {
      const unsigned char* p = at(x);
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++n.lightInBlue;
    }
  }
  return n;
}

}  // namespace

// Every mark is drawn, white on the theme's blue, as the SVG drew it: a
// picture that did not load would leave the box blue and empty.
TEST(BoxMarks, TickedHalfTickedAndChosenBoxesShowTheirMarks) {
  ASSERT_TRUE(tThemeMarksFromPictures()) << "the tests run with GTK's Adwaita theme, whose pictures the marks take";
  wxFrame frame(nullptr, wxID_ANY, "Marks", wxPoint(40, 40), wxSize(320, 220));
  wxPanel* panel = new wxPanel(&frame);
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  auto* unticked = new wxCheckBox(panel, wxID_ANY, "Unticked");
  auto* ticked = new wxCheckBox(panel, wxID_ANY, "Ticked");
  ticked->SetValue(true);
  auto* half = new wxCheckBox(panel, wxID_ANY, "Half", wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
  half->Set3StateValue(wxCHK_UNDETERMINED);
  auto* chosen = new wxRadioButton(panel, wxID_ANY, "Chosen", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  auto* other = new wxRadioButton(panel, wxID_ANY, "Other");
  chosen->SetValue(true);
  for (wxWindow* w : std::vector<wxWindow*>{unticked, ticked, half, chosen, other}) sizer->Add(w, 0, wxALL, 6);
  panel->SetSizer(sizer);
  frame.Show();
  frame.Layout();
  ASSERT_TRUE(uitest::PumpUntil([&] { return frame.IsShownOnScreen() && other->GetScreenRect().height > 0; }, 10000))
      << "the frame was not shown within 10 s";
  uitest::Screenshot(&frame, "box-marks.png", 500);

  const struct {
    wxWindow* box;
    const char* name;
    bool marked;
  } cases[] = {{unticked, "unticked", false}, {ticked, "ticked", true}, {half, "half-ticked", true},
               {chosen, "chosen", true},      {other, "not chosen", false}};
  for (const auto& c : cases) {
    const tsPixels n = CountIndicator(c.box);
    if (c.marked) {
      EXPECT_GT(n.blue, 20) << c.name << ": no blue box";
      EXPECT_GT(n.lightInBlue, 2) << c.name << ": the box is blue but shows no mark";
    } else {
      EXPECT_LT(n.blue, 5) << c.name << ": drawn as if ticked";
    }
  }
}

// A theme chosen on the desktop while the program runs has its own marks
// drawn, and Adwaita chosen again its pictures.
TEST(BoxMarks, TheMarksFollowTheThemeChosenWhileTheProgramRuns) {
  ASSERT_EQ(getenv("GTK_THEME"), nullptr) << "the desktop's setting decides the theme only without GTK_THEME";
  ASSERT_TRUE(tThemeMarksFromPictures());
  using tSettings = void* (*)();
  using tSet = void (*)(void*, const char*, ...);
  using tGet = void (*)(void*, const char*, ...);
  const auto settings = reinterpret_cast<tSettings>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
  const auto set = reinterpret_cast<tSet>(dlsym(RTLD_DEFAULT, "g_object_set"));
  const auto get = reinterpret_cast<tGet>(dlsym(RTLD_DEFAULT, "g_object_get"));
  const auto release = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "g_free"));
  ASSERT_TRUE(settings && set && get && release && settings());
  char* was = nullptr;
  get(settings(), "gtk-theme-name", &was, static_cast<void*>(nullptr));
  const std::string before = was ? was : "Adwaita";
  release(was);
  const struct {
    const char* theme;
    bool pictures;
  } cases[] = {{"HighContrast", false}, {"Adwaita", true}, {"Adwaita-dark", true}, {"Default", false}};
  for (const auto& c : cases) {
    set(settings(), "gtk-theme-name", c.theme, static_cast<void*>(nullptr));
    EXPECT_EQ(tThemeMarksFromPictures(), c.pictures) << c.theme;
  }
  set(settings(), "gtk-theme-name", before.c_str(), static_cast<void*>(nullptr));
  EXPECT_TRUE(tThemeMarksFromPictures()) << "back to " << before;
}

namespace {

bool SvgRendererInProcess() {
  const std::string maps = ReadFile("/proc/self/maps");
  return maps.find("libpixbufloader-svg") != std::string::npos || maps.find("librsvg") != std::string::npos;
}

}  // namespace

// A monitor that goes to a larger scale while the program runs gets the
// theme's own SVG marks, drawn sharp, not the 16-pixel pictures enlarged;
// back at 1 the pictures again. (GDK's X11 display sets every monitor's
// scale at once, as a desktop's scaling setting does.)
TEST(BoxMarks, TheMarksFollowTheMonitorsScale) {
  using tDisplay = void* (*)();
  using tSetScale = void (*)(void*, int);
  const auto display = reinterpret_cast<tDisplay>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
  const auto setScale = reinterpret_cast<tSetScale>(dlsym(RTLD_DEFAULT, "gdk_x11_display_set_window_scale"));
  ASSERT_TRUE(display && setScale && display()) << "the tests run on an X display";
  ASSERT_TRUE(tThemeMarksFromPictures());
  const struct {
    int scale;
    bool pictures;
  } cases[] = {{2, false}, {1, true}, {3, false}, {2, false}, {1, true}};
  for (const auto& c : cases) {
    setScale(display(), c.scale);
    EXPECT_EQ(tThemeMarksFromPictures(), c.pictures) << "at a scale of " << c.scale;
  }

  // At 2 a ticked box is drawn with the theme's SVG mark.
  setScale(display(), 2);
  {
    wxFrame frame(nullptr, wxID_ANY, "Marks at 2", wxPoint(40, 40), wxSize(240, 120));
    wxPanel* panel = new wxPanel(&frame);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    auto* ticked = new wxCheckBox(panel, wxID_ANY, "Ticked");
    ticked->SetValue(true);
    auto* chosen = new wxRadioButton(panel, wxID_ANY, "Chosen", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    chosen->SetValue(true);
    sizer->Add(ticked, 0, wxALL, 6);
    sizer->Add(chosen, 0, wxALL, 6);
    panel->SetSizer(sizer);
    frame.Show();
    frame.Layout();
    ASSERT_TRUE(uitest::PumpUntil([&] { return frame.IsShownOnScreen() && SvgRendererInProcess(); }, 10000))
        << "the ticked box at a scale of 2 was not drawn with the theme's SVG mark within 10 s";
    uitest::Screenshot(&frame, "box-marks-scale-2.png", 500);
  }
  setScale(display(), 1);
  EXPECT_TRUE(tThemeMarksFromPictures()) << "back at a scale of 1";
}

namespace {

struct tsDocumentRun {
  int code = -1;
  std::string log, loads;  // the program's log; the loader's account of the files it loaded
};

// The program on a small TBX in its window, its search page shown, until
// --autoexit ends it, with the dynamic loader telling every file it loads;
// userCss, when given, is the user's own GTK style sheet.
tsDocumentRun RunDocumentWindow(const std::string& userCss, const std::string& theme,
                                const std::string& scale = "1") {
  TempDir home;
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv gtkTheme("GTK_THEME", theme);
  ScopedEnv gdkScale("GDK_SCALE", scale);
  ScopedEnv debug("LD_DEBUG", "files");
  ScopedEnv debugOutput("LD_DEBUG_OUTPUT", home.file("loads"));
  if (!userCss.empty()) {
    std::filesystem::create_directories(home.file("config/gtk-3.0"));
    WriteFile(home.file("config/gtk-3.0/gtk.css"), userCss);
  }
  // The window makes its pages when first shown: the search page, whose
  // "Use filters" is ticked, is shown by the opening script.
  const std::string script = home.file("show-search.lua");
  WriteFile(script, "tDoCommand('section.page.3')\n");
  tsDocumentRun run;
  run.code = RunProgram({std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra", "--autoexit", "--nouserinteraction",
                         "--runluascript", script, std::string(NOMYRA_TESTDATA_DIR) + "/interop/terms-ntig.tbx"},
                        120);
  run.log = ReadFile(home.file("data/Log64.txt"));
  for (const std::string& name : FolderNames(home.path()))
    if (name.rfind("loads", 0) == 0) run.loads += ReadFile(home.file(name));
  return run;
}

bool LoadedTheSvgRenderer(const std::string& loads) {
  return loads.find("libpixbufloader-svg") != std::string::npos || loads.find("librsvg") != std::string::npos;
}

}  // namespace

// A document's window draws its ticked boxes without gdk-pixbuf's SVG loader
// (librsvg); a user's style sheet that asks for the theme's SVG marks gets
// them, and so do a theme other than Adwaita, whose marks are its own, and a
// screen at twice the scale, where the 16-pixel pictures would be blurred.
TEST(BoxMarks, ADocumentsWindowLoadsNoSvgRendererForItsBoxes) {
  const tsDocumentRun ours = RunDocumentWindow("", "Adwaita");
  ASSERT_EQ(ours.code, 0) << ours.log;
  ASSERT_NE(ours.loads.find("libwx_gtk3u_core"), std::string::npos) << "the loader's account was not written";
  EXPECT_NE(ours.log.find("The boxes' marks: the theme's pictures"), std::string::npos) << ours.log;
  EXPECT_FALSE(LoadedTheSvgRenderer(ours.loads));

  const std::string svgFirst =
      "check:checked { -gtk-icon-source: -gtk-recolor(url(\"resource:///org/gtk/libgtk/theme/Adwaita/assets/"
      "check-symbolic.svg\")); }\n";
  const tsDocumentRun user = RunDocumentWindow(svgFirst, "Adwaita");
  ASSERT_EQ(user.code, 0) << user.log;
  EXPECT_TRUE(LoadedTheSvgRenderer(user.loads)) << "the window drew no ticked box, or the user's sheet was not read";

  for (const auto& [theme, scale] : {std::pair<std::string, std::string>{"HighContrast", "1"}, {"Adwaita", "2"}}) {
    const tsDocumentRun other = RunDocumentWindow("", theme, scale);
    ASSERT_EQ(other.code, 0) << theme << " at " << scale << ": " << other.log;
    EXPECT_NE(other.log.find("The boxes' marks: the theme's own"), std::string::npos) << theme << " at " << scale;
  }
}
