/*
 * Checks how the map ties names to windows and IDs, and what is left when a window goes.
 */
#include <gtest/gtest.h>

#include "fendcore/misc/UIControlMap.h"

TEST(UIControlMap, NamesIdsAndForgottenWindows) {
  tcUIControlMap map;
  // Made-up addresses that are only compared; the map must not dereference them.
  wxWindow* a = reinterpret_cast<wxWindow*>(0x10);
  wxWindow* b = reinterpret_cast<wxWindow*>(0x20);
  map.AddControl(L"entry/new", a, 101);
  map.AddControl(L"entry/delete", b, 102);
  EXPECT_EQ(map.GetControl(L"entry/new"), a);
  EXPECT_EQ(map.GetControlID(L"entry/delete"), 102);
  EXPECT_EQ(map.GetControlNameFromID(101), L"entry/new");
  EXPECT_EQ(map.GetControlNameFromID(999), L"");
  EXPECT_EQ(map.GetControl(L"missing"), nullptr);
  EXPECT_EQ(map.GetControlID(L"missing"), -1);

  map.AddControl(L"entry/new", b, 103);  // replaces
  EXPECT_EQ(map.GetControlID(L"entry/new"), 103);
  // Both entries point to b by now. They lose the window but keep name and ID.
  map.RemoveWindow(b);
  EXPECT_EQ(map.GetControl(L"entry/new"), nullptr);
  EXPECT_EQ(map.GetControlNameFromID(102), L"entry/delete");
  map.RemoveControl(L"entry/delete");
  EXPECT_EQ(map.GetCount(), 1u);
}
