#pragma once
// Starts wxWidgets once for a GUI test program (on the Xvfb display): add
// it with ::testing::AddGlobalTestEnvironment in exactly one file.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

class WxTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    ASSERT_TRUE(wxEntryStart(argc, argv));
    wxTheApp->CallOnInit();
  }
  void TearDown() override { wxEntryCleanup(); }
};
