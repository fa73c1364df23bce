#pragma once
// Shared set-up of the tests in this folder: an in-memory settings store,
// no proxy from the environment, libcurl initialised and a fresh option list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "common/Http.h"
#include "support/TestContext.h"

class tcHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      unsetenv(v);
    m_context.UseSettings();
    tSetSystemProxy(std::wstring());
    ASSERT_TRUE(CURLInit());
    tResetConnectionOptions();
  }
  void TearDown() override {
    tSetSystemProxy(std::wstring());
    tResetConnectionOptions();
  }
  std::wstring Setting(const wchar_t* path) {
    wxString v;
    tApp()->Settings()->Read(path, &v, wxString(L"<none>"));
    return v.ToStdWstring();
  }
  void SetEndpoint(const wchar_t* key, const std::wstring& url) {
    tApp()->Settings()->Write(wxString(kEndpointGroup) + L"/" + key, wxString(url));
  }
  tcTestContext m_context;
};
