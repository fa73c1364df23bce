#pragma once
// A main-window test suite whose tests share one private MariaDB server
// (started before its first test, stopped after its last). The tests are
// skipped when MariaDB is not installed (under CI they fail, naming it); a
// server that is installed and fails to start fails them.
#include <gtest/gtest.h>

#include "frame/ui/FrameTestFixture.h"
#include "support/MariaDbServer.h"
#include "support/TestSupport.h"

class MariaDbWindowSuite : public FrameTestFixture {
 protected:
  static void SetUpTestSuite() { server = new tsMariaDbServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    FrameTestFixture::SetUp();
    if (server->Absent()) NOMYRA_SKIP_WITHOUT("MariaDB (" + server->Why() + ")");
    ASSERT_TRUE(server->Running()) << server->Why();
  }
  inline static tsMariaDbServer* server = nullptr;
};
