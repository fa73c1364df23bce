// The form that asks for a database's data source and table prefix, opened
// from File > Open > ODBC as a user does under a window manager: it opens at
// the width it asks for with every field its full height, and made as small
// as the window lets it be, no field loses its height (the window
// manager's frame does not take it from the controls).
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "DailyFixture.h"
#include "app/main/WindowServices.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/TextInputDialogs.h"
#include "fendcore/app/AppContext.h"

namespace daily {
extern std::string g_noWindowManager;
namespace {

class DataSourceFormTest : public DailyFixture {
 protected:
  void SetUp() override {
    DailyFixture::SetUp();
    tInstallDialogCentring();
  }
};

// What is wrong with the form's two fields: each must show whole, at least
// its natural height, inside the window's client area and above the
// buttons.
std::string FieldFaults(wxDialog* d, const std::string& when) {
  std::string faults;
  const wxSize client = d->GetClientSize();
  wxWindow* ok = d->FindWindow(wxID_OK);
  const int buttonsTop = ok ? ok->GetPosition().y : client.y;
  for (int i = 0; i < 2; ++i) {
    auto* field = dynamic_cast<wxTextCtrl*>(d->FindWindow(TextInputId(ID_TEXTINPUT_FIRSTFIELD) + i));
    if (!field) {
      faults += when + ": field " + std::to_string(i) + " missing\n";
      continue;
    }
    const wxRect r = field->GetRect();
    if (r.height < field->GetBestSize().y)
      faults += when + ": field " + std::to_string(i) + " is " + std::to_string(r.height) + " high, needs " +
                std::to_string(field->GetBestSize().y) + "\n";
    if (r.GetBottom() >= buttonsTop || r.GetBottom() >= client.y)
      faults += when + ": field " + std::to_string(i) + " runs into the buttons or out of the window\n";
  }
  return faults;
}

TEST_F(DataSourceFormTest, OpensAtItsSizeWithEveryFieldWhole) {
  if (!g_noWindowManager.empty()) NOMYRA_SKIP_WITHOUT("a window manager (openbox): " + g_noWindowManager);
  tcScopedServices windows{tWindowServices()};  // the real form
  std::string faults;
  wxSize opened;
  bool seen = false;
  uitest::ModalAnswers answers({[&](wxDialog* d) {
    seen = true;
    if (!uitest::PumpUntil([&] { return d->IsActive(); }, 5000)) faults += "never activated\n";
    Settle();
    opened = d->GetSize();
    faults += FieldFaults(d, "opened");
    uitest::Screenshot(d, "datasource_form.png", 200);
    // As small as it goes.
    d->SetSize(10, 10);
    uitest::PumpUntil([&] { return FieldFaults(d, "").empty(); }, 3000);
    faults += FieldFaults(d, "made small");
    d->EndModal(wxID_CANCEL);
  }});
  tApp()->SetNoUserInteraction(false);
  Menu(frameid::kIOOpen + IOIndex(L"odbc"));
  tApp()->SetNoUserInteraction(true);
  ASSERT_TRUE(seen) << "the form came up";
  EXPECT_GE(opened.x, 520) << "the width the form asks for";
  EXPECT_EQ(faults, "");
}

}  // namespace
}  // namespace daily
