// The document-server client's server chooser as a user sees it.
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <functional>

#include "common/PreferenceStore.h"
#include "common/Reporters.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/props/Properties.h"
#include "network/ClientIO.h"
#include "app/main/WindowServices.h"
#include "support/WxTestEnvironment.h"
#include "support/TestReporter.h"

namespace {

// Runs the chooser behind tSelectDatasource_ZVClient twice with scripted answers in place of a
// user, first confirmed and then cancelled. The outcome is read from the caller's buffer and from
// a local preference store, which has to be registered before the first call.
const auto* const g_envClientWindowsTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

// Walks depth first and appends each control before its descendants, so the result follows child
// order; the test relies on this to tell server from port.
void TextControls(wxWindow* w, std::vector<wxTextCtrl*>& out) {
  for (wxWindow* c : w->GetChildren()) {
    if (wxTextCtrl* t = dynamic_cast<wxTextCtrl*>(c)) out.push_back(t);
    TextControls(c, out);
  }
}

TEST(ClientWindows, TheChooserAsksForServerAndPortAndKeepsThem) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  tcProperties store;
  tSetPreferenceStore(&store);
  tcScopedServices windows(tWindowServices());
  std::vector<wchar_t> buffer(kIODatasourceBufferSize, 0);
  {
    uitest::ModalAnswers answers({[](wxDialog* d) {
      // The two fields hold the stored values (defaults at first).
      std::vector<wxTextCtrl*> controls, fields;
      TextControls(d, controls);
      for (wxTextCtrl* t : controls)
        if (t->GetValue() == "localhost" || t->GetValue() == "8080") fields.push_back(t);
      ASSERT_EQ(2u, fields.size());
      fields[0]->ChangeValue("terms.example.org");
      fields[1]->ChangeValue("9090");
      uitest::Screenshot(d, "client_chooser.png", 600);
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(d->FindWindow(wxID_OK));
      d->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    }});
    ASSERT_TRUE(tSelectDatasource_ZVClient(nullptr, tReporterOf(nullptr), buffer.data()));
    ASSERT_EQ(1u, answers.titles.size());
    EXPECT_EQ("Please select server name and port", answers.titles[0]);
  }
  EXPECT_EQ(std::wstring(L"http://terms.example.org:9090/jsonrpc/"), std::wstring(buffer.data()));
  EXPECT_EQ(L"terms.example.org", store.GetString(L"/zvClient", L"Server", L""));
  EXPECT_EQ(L"9090", store.GetString(L"/zvClient", L"Port", L""));
  {
    // Cancelled: nothing changes.
    uitest::ModalAnswers answers({});
    EXPECT_FALSE(tSelectDatasource_ZVClient(nullptr, tReporterOf(nullptr), buffer.data()));
  }
  EXPECT_EQ(L"9090", store.GetString(L"/zvClient", L"Port", L""));
  tSetPreferenceStore(nullptr);
}

// The chooser asks through the reporter its caller hands in (the main
// window's, for File > Open): that reporter gets the form with the stored
// values, no window of its own is shown, and the answer is the data source.
TEST(ClientWindows, TheChooserAsksThroughTheReporterItIsHanded) {
  tcProperties store;
  tSetPreferenceStore(&store);
  tcScopedServices windows(tWindowServices());
  std::vector<wchar_t> buffer(kIODatasourceBufferSize, 0);
  {
    tcTestReporter asking;
    asking.form = std::vector<std::wstring>{L"https://terms.example.org/", L"8443"};
    uitest::ModalAnswers none({});
    ASSERT_TRUE(tSelectDatasource_ZVClient(nullptr, asking, buffer.data()));
    EXPECT_TRUE(none.titles.empty()) << "a window of its own was shown";
    ASSERT_EQ(asking.answered.size(), 1u);
    EXPECT_EQ(asking.answered[0].first, teReportQuestion::Form);
    EXPECT_EQ(asking.answered[0].second, L"Please select server name and port");
  }
  EXPECT_EQ(std::wstring(L"https://terms.example.org:8443/jsonrpc/"), std::wstring(buffer.data()));
  {
    // Cancelled through that reporter (no answers): nothing chosen.
    tcTestReporter asking;
    uitest::ModalAnswers none({});
    EXPECT_FALSE(tSelectDatasource_ZVClient(nullptr, asking, buffer.data()));
    EXPECT_TRUE(none.titles.empty());
  }
  EXPECT_EQ(L"8443", store.GetString(L"/zvClient", L"Port", L""));
  tSetPreferenceStore(nullptr);
}

}  // namespace
