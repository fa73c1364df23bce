// The list of open document windows.
#include <gtest/gtest.h>

#include <vector>

#include "app/ZVWindowList.h"

namespace {

// A window without any user interface. Its type is fixed when it is made, for the lookups by type,
// and a refresh only logs the window.
class tcWin : public CZVWindowBase {
 public:
  explicit tcWin(int type = 0) : m_type(type) {}
  int GetWindowType() override { return m_type; }
  void RefreshControls() override { order.push_back(this); }
  // Shared by all windows, so that one log shows the order across them; a test clears it before
  // the refresh it looks at.
  static std::vector<tcWin*> order;

 private:
  int m_type;
};
std::vector<tcWin*> tcWin::order;

std::vector<CZVWindowBase*> Listed() {
  std::vector<CZVWindowBase*> out;
  for (int i = 0; i < tGetNumZVWindows(); ++i) out.push_back(tGetZVWindow((uint32_t)i));
  return out;
}

class WindowListTest : public ::testing::Test {
 protected:
  // The list is global to the process, so windows left in it would show up in the next test.
  void TearDown() override {
    while (tGetNumZVWindows() > 0) tRemoveZVWindow(tGetZVWindow(0));
  }
};

TEST_F(WindowListTest, EmptyListAnswersEveryQueryNeutrally) {
  tcWin w;
  EXPECT_EQ(0, tGetNumZVWindows());
  EXPECT_EQ(0, tGetNumZVWindowsOfType(0));
  EXPECT_EQ(nullptr, tGetZVWindow(0));
  EXPECT_EQ(nullptr, tGetZVWindowOfType(0, 0));
  EXPECT_EQ(-1, tGetZVWindowIndex(&w));
  tRefreshAllZVWindows();
  tRemoveZVWindow(&w);
  EXPECT_EQ(0, tGetNumZVWindows());
}

TEST_F(WindowListTest, OrderInsertRemoveAndTypedLookup) {
  // The list grows as a; a, b; other, a, b; other, a, c, b. An insert puts the window at the index
  // and moves the later ones back.
  tcWin a, b, other(7), c;
  tAddZVWindow(&a);
  tInsertZVWindow(1, &b);  // index == count appends
  tInsertZVWindow(0, &other);
  tInsertZVWindow(2, &c);
  EXPECT_EQ((std::vector<CZVWindowBase*>{&other, &a, &c, &b}), Listed());
  EXPECT_EQ(3, tGetNumZVWindowsOfType(0));
  EXPECT_EQ(1, tGetNumZVWindowsOfType(7));
  EXPECT_EQ(&a, tGetZVWindowOfType(0, 0));
  // An index by type counts the windows of that type only: b is third of type 0 (a, c, b) though
  // it stands at 3 in the whole list.
  EXPECT_EQ(&b, tGetZVWindowOfType(2, 0));
  EXPECT_EQ(nullptr, tGetZVWindowOfType(3, 0));
  EXPECT_EQ(nullptr, tGetZVWindow((uint32_t)-1));
  EXPECT_EQ(2, tGetZVWindowIndex(&c));

  tcWin::order.clear();
  tRefreshAllZVWindows();
  EXPECT_EQ((std::vector<tcWin*>{&other, &a, &c, &b}), tcWin::order);

  tcWin stranger;
  // Removing a window that was never added changes nothing.
  tRemoveZVWindow(&stranger);
  tRemoveZVWindow(&c);
  EXPECT_EQ((std::vector<CZVWindowBase*>{&other, &a, &b}), Listed());
  // No duplicate check: the first position goes first.
  tAddZVWindow(&a);
  tRemoveZVWindow(&a);
  EXPECT_EQ((std::vector<CZVWindowBase*>{&other, &b, &a}), Listed());
}

}  // namespace
