// Typing ahead of a field's edit gate, through the display's keyboard: the
// keys typed while the gate works go into the field afterwards, in order; a
// refusal drops them; a text field of a window the gate brings up (a
// password prompt) takes its own typing; keys with Ctrl are not kept.
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>

#include "common/ui/TextCtrl.h"
#include "common/ui/TypeAhead.h"
#include "support/WxTestEnvironment.h"

namespace {

class TypeAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "typing", wxPoint(40, 40), wxSize(500, 200));
    field = new CTextCtrl(frame, wxID_ANY, false, "x", tGUID(), wxPoint(10, 10), wxSize(400, 30), false, false,
                          nullptr, 0);
    field->SetOverlayHandler(&TypeAhead::Gate, this);
    field->SetOverlayOwnerWindow(field);
    frame->Show();
    frame->Raise();
    field->SetFocus();
    field->SetInsertionPointEnd();
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == field; }, 5000)) << "the field has the keyboard";
  }
  void TearDown() override {
    frame->Destroy();
    uitest::PumpUntil([] { return !tTypeAheadHolding(); }, 5000);
    wxTheApp->ProcessPendingEvents();
  }
  // The field's gate: the test's work for the first call, then grant.
  static bool Gate(wxWindow*, void* data) {
    auto* self = static_cast<TypeAhead*>(data);
    ++self->gateCalls;
    if (self->gateCalls > 1 || !self->work) return self->grant;
    return self->work();
  }
  // Types keys through the display and waits until the hold has them.
  static void TypeHeld(const std::string& keys, size_t keptAfter) {
    wxUIActionSimulator().Text(keys.c_str());
    EXPECT_TRUE(uitest::PumpUntil([&] { return tTypeAheadKept().size() == keptAfter; }, 10000))
        << "kept " << tTypeAheadKept().size() << " of " << keptAfter;
  }
  bool FieldReads(const wxString& text) {
    return uitest::PumpUntil([&] { return field->GetValue() == text && !tTypeAheadHolding(); }, 10000);
  }

  wxFrame* frame = nullptr;
  CTextCtrl* field = nullptr;
  std::function<bool()> work;
  bool grant = true;
  int gateCalls = 0;
};

TEST_F(TypeAhead, KeysTypedWhileTheGateWorksFollowTheKeyThatAsked) {
  work = [] {
    // Backspace and Delete are kept as keys, in their place.
    TypeHeld("bcd", 3);
    wxUIActionSimulator().Char(WXK_BACK);
    EXPECT_TRUE(uitest::PumpUntil([] { return tTypeAheadKept().size() == 4; }, 10000));
    TypeHeld("e", 5);
    return true;
  };
  wxUIActionSimulator().Text("a");
  ASSERT_TRUE(FieldReads("xabce")) << field->GetValue();
  EXPECT_EQ(gateCalls, 2) << "the kept keys asked the gate once more, together";
  wxUIActionSimulator().Text("f");
  EXPECT_TRUE(FieldReads("xabcef")) << field->GetValue();
}

TEST_F(TypeAhead, ARefusedEditDropsTheKeysTypedMeanwhile) {
  grant = false;
  work = [] {
    TypeHeld("bc", 2);
    return false;
  };
  wxUIActionSimulator().Text("a");
  ASSERT_TRUE(uitest::PumpUntil([&] { return gateCalls >= 1 && !tTypeAheadHolding(); }, 10000));
  EXPECT_EQ(field->GetValue(), "x");
  // The next key asks again and is refused too.
  wxUIActionSimulator().Text("d");
  ASSERT_TRUE(uitest::PumpUntil([&] { return gateCalls >= 2 && !tTypeAheadHolding(); }, 10000));
  EXPECT_EQ(field->GetValue(), "x");
}

TEST_F(TypeAhead, APromptTheGateShowsTakesItsOwnTyping) {
  wxString typedIntoPrompt;
  work = [&] {
    TypeHeld("b", 1);
    wxDialog prompt(frame, wxID_ANY, "Log on", wxPoint(60, 80), wxSize(300, 120));
    auto* password = new wxTextCtrl(&prompt, wxID_ANY, "", wxPoint(10, 10), wxSize(200, 30));
    prompt.CallAfter([&] {
      password->SetFocus();
      EXPECT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == password; }, 5000));
      wxUIActionSimulator().Text("pw");
      EXPECT_TRUE(uitest::PumpUntil([&] { return password->GetValue() == "pw"; }, 10000))
          << "the prompt got " << password->GetValue();
      typedIntoPrompt = password->GetValue();
      prompt.EndModal(wxID_OK);
    });
    prompt.ShowModal();
    return true;
  };
  wxUIActionSimulator().Text("a");
  ASSERT_TRUE(FieldReads("xab")) << field->GetValue();
  EXPECT_EQ(typedIntoPrompt, "pw");
}

TEST_F(TypeAhead, KeysWithCtrlAreNotKept) {
  work = [] {
    wxUIActionSimulator().Char('c', wxMOD_CONTROL);
    TypeHeld("b", 1);
    return true;
  };
  wxUIActionSimulator().Text("a");
  ASSERT_TRUE(FieldReads("xab")) << field->GetValue();
}

}  // namespace
