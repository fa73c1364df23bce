// The check-out check after each action, on a database document opened
// from a PostgreSQL server that the test starts.
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "RecordingWindows.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/IORegistry.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "storage/PgServer.h"
#include "stresstest/ActionTable.h"
#include "stresstest/StressTestTick.h"
#include "stresstest/StressTests.h"

namespace {

class StressCheckoutChecks : public PgTestSuite {
 protected:
  dbtest::ScopedSettings settings;
};

TEST_F(StressCheckoutChecks, ADatabaseDocumentGetsItsBlockAfterEachAction) {
  const std::wstring ds = L"NomyraTest|zv_";
  dbtest::WriteFixture(ds);
  tcDocument doc;
  tcODBC io;
  io.SetDatasourceType(tGetODBCIOType());  // as the registry's allocation does
  io.AttachDoc(&doc);
  io.SetAuthCredentials(L"anna", L"secret");
  ASSERT_EQ(1, io.OpenDatasource(ds)) << (io.GetNumLoadErrors() ? wxString(io.GetLoadError(0)) : "");
  // The database IO as the program registers it: reached over the network.
  g_pIORegistry->RegisterIO(tGetODBCIOType(), 0x11F, L"odbc", L"ODBC", tAllocateODBC);
  ASSERT_TRUE(g_pIORegistry->GetIOFlags(&io) & IOFLAG_NETWORK);
  // The database IO keeps the document: the check reaches the IO through it.
  tcCheckoutController keeper(&doc);
  keeper.SetIO(&io);
  auto windows = std::make_shared<RecordingWindows>();
  windows->shown = &doc;
  tcScopedService<tiStressTestWindows> scoped(windows);

  LogCapture log;
  InitStressTestSystem(L"", true);
  tStressRun().nMonkeySpeedPercent = 100;
  tStressRun().aProgrammedActions.clear();
  for (SMonkeyAction& a : tStressRun().aActions) a.weight = 0;
  tStressRun().bStressTestsRunning = true;
  tStressTests_AddProgrammedAction(0, L"SAVE", L"");
  StressTestTick();
  tStressRun().bStressTestsRunning = false;
  keeper.SetIO(nullptr);
  g_pIORegistry->Unregister(tGetODBCIOType());

  const std::string t = log.Text();
  const size_t at = t.find("DoCheckoutChecks" + std::string(48, '-') + "\n");
  ASSERT_NE(at, std::string::npos) << t;
  EXPECT_LT(t.find("DO:SAVE"), at);
  EXPECT_NE(t.find("Deleteds: 0 node(s) awaiting release", at), std::string::npos) << t;
  EXPECT_NE(t.find(std::string(64, '-'), at + 64), std::string::npos) << t;
  EXPECT_EQ(t.find("DELETED NODE STILL ATTACHED"), std::string::npos) << t;
}

}  // namespace
