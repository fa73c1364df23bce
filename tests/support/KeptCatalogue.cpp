// Compiled into every test program: each test starts with the interface
// texts the program starts with, the English catalogue as its base and no
// translation over it, whatever an earlier test loaded, set or cleared. A
// test that needs another catalogue loads it itself, and the order the
// tests run in (--gtest_shuffle) changes nothing.
#include <gtest/gtest.h>

#include <optional>

#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"

namespace {

class tcKeptCatalogue : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    if (!m_start) {
      g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
      m_start = g_LocEngine.Save();
    }
    g_LocEngine.Restore(*m_start);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { g_LocEngine.Restore(*m_start); }

 private:
  std::optional<tcLocalisationEngine::tsState> m_start;
};

const bool g_keptCatalogue = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new tcKeptCatalogue);
  return true;
}();

}  // namespace
