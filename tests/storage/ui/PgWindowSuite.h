#pragma once
// A main-window test suite whose tests share one private PostgreSQL
// cluster (made before its first test, removed after its last), with the
// data source "NomyraTest" (tests/storage/PgServer.h). The tests are
// skipped when PostgreSQL is not installed (under CI they fail, naming it).
#include <gtest/gtest.h>

#include "frame/ui/FrameTestFixture.h"
#include "storage/PgServer.h"

class PgWindowSuite : public FrameTestFixture {
 protected:
  static void SetUpTestSuite() { server = new PgServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    FrameTestFixture::SetUp();
    RequirePgCluster(*server);
  }
  inline static PgServer* server = nullptr;
};
