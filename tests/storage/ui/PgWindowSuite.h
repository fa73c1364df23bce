#pragma once
// A main-window test suite whose tests share one private PostgreSQL
// cluster (made before its first test, removed after its last), with the
// data source "NomyraTest" (tests/storage/PgServer.h). The tests are
// skipped when PostgreSQL is not installed (under CI they fail, naming it).
// tPgWindowSuiteOf puts the cluster under a fixture of the main window's
// own (one that derives from FrameTestFixture), for a suite that runs the
// same tests on another database too.
#include <gtest/gtest.h>

#include "frame/ui/FrameTestFixture.h"
#include "storage/PgServer.h"

template <class Fixture>
class tPgWindowSuiteOf : public Fixture {
 protected:
  static void SetUpTestSuite() { server = new PgServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    Fixture::SetUp();
    RequirePgCluster(*server);
  }
  inline static PgServer* server = nullptr;
};

using PgWindowSuite = tPgWindowSuiteOf<FrameTestFixture>;
