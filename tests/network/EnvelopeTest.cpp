// The protocol envelope over real HTTP: method names, the two parameter
// forms, the reply formats and the error replies.
#include "ServerFixture.h"

#include "support/ScopedTranslation.h"

namespace {

class EnvelopeTest : public tcServerTest {};

TEST_F(EnvelopeTest, MethodNamesAndErrorReplies) {
  const std::string unknown = "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Unknown method\"},\"id\":\"unused\"}";
  const std::string none = "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"No method specified\"},\"id\":\"unused\"}";
  struct {
    const char* target;
    std::string body;
  } cases[] = {
      {"/jsonrpc/APITEST/", unknown},          // names are case-sensitive
      {"/jsonrpc/io.Auth/", unknown},          // no "io." form of a plain name
      {"/jsonrpc/Auth", none},                 // the word before is the route
      {"/jsonrpc", none},
      {"/api/APITEST/", "{\"ok\":\"false\",\"error\":{\"ErrorInfo\":\"Unknown method\"}}"},
      {"/api", "{\"ok\":\"false\",\"error\":{\"ErrorInfo\":\"No method specified\"}}"},
  };
  for (const auto& c : cases) {
    tsHttpReply r = Get(c.target);
    EXPECT_EQ(200, r.status) << c.target;
    EXPECT_EQ(c.body, r.body) << c.target;
    EXPECT_EQ("application/json", r.contentType) << c.target;
  }
  // A POST of "x" to "/jsonrpc/Auth/": the method is "Auth" (its parameters
  // are not JSON, so the required ones are missing).
  int status = 0;
  tcPTree t = PostRpc("Auth", "x", &status);
  EXPECT_EQ(400, status);
  EXPECT_EQ(L"Missing parameter", t.get<std::wstring>(L"error.ErrorInfo", L""));
}

TEST_F(EnvelopeTest, JsonParametersAndEscapesInReplies) {
  // Names trimmed, nested objects not echoed, non-ASCII escaped.
  tsHttpReply r = Get("/jsonrpc/APITest/" + tEscapeForPath("{\"a\":\"1/2\",\" b \":\"\xC3\xA9\",\"o\":{\"x\":\"1\"}}"));
  EXPECT_EQ("{\"result\":{\"args\":{\"a\":\"1/2\",\"b\":\"\\u00E9\"},\"ok\":\"true\"},\"id\":\"unused\"}", r.body);
  // Malformed JSON: the method runs without parameters.
  r = Get("/jsonrpc/APITest/%7Bbad");
  EXPECT_EQ("{\"result\":{\"ok\":\"true\"},\"id\":\"unused\"}", r.body);
  // An unescaped "/" inside the parameters moves the split.
  r = Get("/jsonrpc/APITest/{\"a\":\"1/2\"}");
  EXPECT_NE(std::string::npos, r.body.find("Unknown method"));
  // The POST form carries the same segment as its body.
  r = Post("/jsonrpc/APITest/", "{\"a\":\"1\"}");
  EXPECT_EQ("{\"result\":{\"args\":{\"a\":\"1\"},\"ok\":\"true\"},\"id\":\"unused\"}", r.body);
  // A character beyond the basic plane goes out as a surrogate pair.
  r = Get("/jsonrpc/APITest/" + tEscapeForPath("{\"a\":\"\xF0\x9F\x98\x80\"}"));
  EXPECT_NE(std::string::npos, r.body.find("\\uD83D\\uDE00")) << r.body;
}

TEST_F(EnvelopeTest, UriFormTakesTheLastValueAndDoesNotDecode) {
  tsHttpReply r = Get("/api/APITest/?a=1&b=2&a=3");
  EXPECT_EQ("{\"args\":{\"a\":\"3\",\"b\":\"2\"},\"ok\":\"true\"}", r.body);
  r = Get("/api/APITest/?a=x%20y&=skipped&c");
  EXPECT_EQ("{\"args\":{\"a\":\"x%20y\",\"c\":\"\"},\"ok\":\"true\"}", r.body);
}

TEST_F(EnvelopeTest, AMethodErrorIsAnsweredAndTheServerGoesOn) {
  int status = 0;
  tcPTree t = Rpc("GetEntryStructuredJSON", "{}", &status);
  EXPECT_EQ(400, status);
  EXPECT_EQ(L"Missing parameter", t.get<std::wstring>(L"error.ErrorInfo", L""));
  EXPECT_EQ(L"unused", t.get<std::wstring>(L"id", L""));
  tsHttpReply r = Get("/api/GetEntryStructuredJSON/");
  EXPECT_EQ(400, r.status);
  EXPECT_EQ(L"1", Result("ServerStatus").get<std::wstring>(L"databases", L""));
}

// The texts a client's user reads of a refused or failed call are in the
// server's interface language, escaped as JSON; the two of the envelope
// itself that clients may match on stay as they are.
TEST(EnvelopeErrors, RefusalsAreTranslatedAndTheEnvelopesOwnStay) {
  const testsupport::tcScopedTranslation german({
      {"SERVER_REQUEST_MISSING_PARAMETER", L"Ein Parameter fehlt: \u201E\\\u201C"},
      {"SERVER_REQUEST_MALFORMED_PARAMETER", L"Ein Parameter ist \"falsch\" geschrieben"},
      {"SERVER_REQUEST_METHOD_FAILED", L"Die Methode schlug fehl"},
      {"SERVER_REQUEST_NAME_EMPTY_PART", L"Ein Parametername hat einen leeren Teil"},
      {"SERVER_REQUEST_JSON_TOO_DEEP", L"JSON zu tief verschachtelt"},
  });
  tcServerMethodMap map;
  map.m_MethodMap[L"Missing"] = [](tcServerMethodMap*, const tcPTree& p, tcPTree&) { tPTreeRequire(p, L"x"); };
  map.m_MethodMap[L"Bad"] = [](tcServerMethodMap*, const tcPTree&, tcPTree&) { throw tcBadParameter("bad"); };
  map.m_MethodMap[L"Tree"] = [](tcServerMethodMap*, const tcPTree&, tcPTree&) {
    tcPTree t;
    t.put(L"n", L"abc");
    (void)t.get<int>(L"n");
  };
  map.m_MethodMap[L"Fails"] = [](tcServerMethodMap*, const tcPTree&, tcPTree&) {
    throw std::runtime_error("disk gone");
  };
  map.m_MethodMap[L"Fine"] = [](tcServerMethodMap*, const tcPTree&, tcPTree&) {};
  tcServerRequestHandlerJSONRPCMethodMap jsonRPC(&map);
  tcServerRequestHandlerMethodMap uri(&map);
  const std::string deep = tEscapeForPath(std::string(200, '[') + std::string(200, ']'));
  struct {
    bool jsonRPC;
    std::string target;
    int status;
    std::wstring info;
  } const cases[] = {
      {true, "/jsonrpc/Missing/{}", 400, L"Ein Parameter fehlt: \u201E\\\u201C"},
      {false, "/api/Missing/", 400, L"Ein Parameter fehlt: \u201E\\\u201C"},
      {true, "/jsonrpc/Bad/{}", 400, L"Ein Parameter ist \"falsch\" geschrieben"},
      {true, "/jsonrpc/Tree/{}", 400, L"Ein Parameter ist \"falsch\" geschrieben"},
      {false, "/api/Fails/", 400, L"Die Methode schlug fehl"},
      {false, "/api/Fine/?a..b=1", 400, L"Ein Parametername hat einen leeren Teil"},
      {true, "/jsonrpc/Fine/" + deep, 400, L"JSON zu tief verschachtelt"},
      {true, "/jsonrpc/Nothing/{}", 200, L"Unknown method"},
      {false, "/api/Nothing/", 200, L"Unknown method"},
      {true, "/jsonrpc/", 200, L"No method specified"},
  };
  for (const auto& c : cases) {
    tsServerRequest request;
    request.method = "GET";
    request.target = c.target;
    tcBufferedServerResponse response;
    if (c.jsonRPC)
      jsonRPC.handleRequest(request, &response);
    else
      uri.handleRequest(request, &response);
    EXPECT_EQ(c.status, response.GetStatus()) << c.target;
    tcPTree reply;
    ASSERT_TRUE(tReadParamJSONUtf8(response.GetBody(), reply)) << c.target << ": " << response.GetBody();
    EXPECT_EQ(c.info, reply.get<std::wstring>(L"error.ErrorInfo", L"")) << c.target << ": " << response.GetBody();
  }
}

TEST(ReplyJSON, TextsAreEscapedCharacterByCharacter) {
  // Runs of plain characters between every kind of escape, at the start,
  // in the middle and at the end of a value.
  struct {
    std::wstring in;
    std::wstring out;
  } const cases[] = {
      {L"", L"\"\""},
      {L"plain text 123", L"\"plain text 123\""},
      {L"\"quoted\" a\\b 1/2", L"\"\\\"quoted\\\" a\\\\b 1/2\""},
      {L"\b\f\n\r\tx", L"\"\\b\\f\\n\\r\\tx\""},
      {std::wstring(L"a\x01") + L"b\x1F" + L"\x7F", L"\"a\\u0001b\\u001F\x7F\""},
      {L"Stra\u00DFe \u4E2D", L"\"Stra\\u00DFe \\u4E2D\""},
      {std::wstring(1, static_cast<wchar_t>(0x1F600)) + L"x", L"\"\\uD83D\\uDE00x\""},
      {std::wstring(1, static_cast<wchar_t>(0x110000)), L"\"\\uFFFD\""},
      {std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x", L"\"\\uFFFDx\""},  // a lone surrogate
  };
  for (const auto& c : cases) {
    tcPTree t;
    t.put(L"v", c.in);
    std::wstring out;
    ASSERT_TRUE(tWriteReplyJSON(t, out));
    EXPECT_EQ(L"{\"v\":" + c.out + L"}", out) << tToUTF8(c.in);
  }
}

TEST(ReplyJSON, NodeWithTextAndChildrenCannotBeWritten) {
  tcPTree t;
  t.put(L"a", L"text");
  t.put(L"a.b", L"1");
  std::wstring out;
  EXPECT_FALSE(tWriteReplyJSON(t, out));
  tcPTree empty;
  ASSERT_TRUE(tWriteReplyJSON(empty, out));
  EXPECT_EQ(L"{}", out);
}

TEST(TreeGetters, DefaultsAndConversions) {
  tcPTree t;
  tReadParamJSON(L"{\"b\":\"yes\",\"n\":\"12abc\",\"o\":{\"x\":\"1\"},\"neg\":-5}", t);
  EXPECT_TRUE(tPTreeGetBool(t, L"b", false));
  EXPECT_TRUE(tPTreeGetBool(t, L"missing", true));
  EXPECT_EQ(12, tPTreeGetInt(t, L"n", 0));
  EXPECT_EQ(-5, tPTreeGetInt(t, L"neg", 0));
  EXPECT_EQ(0, tPTreeGetInt(t, L"o", 9));  // an object reads as empty text
  EXPECT_EQ(L"d", tPTreeGetString(t, L"o.x", L"d"));  // no dotted paths
}

// A peer's ID that is no ID reads as the caller's default, never as 0:
// "0" alone reads as 0.
TEST(TreeGetters, AnIDThatIsNoIDReadsAsTheDefault) {
  tcPTree t;
  ASSERT_TRUE(tReadParamJSON(L"{\"ok\":\"4294967295\",\"zero\":\"0\",\"sign\":\"-15\",\"plus\":\"+7\","
                             L"\"letters\":\"12x\",\"space\":\" 7\",\"past\":\"4294967296\",\"empty\":\"\","
                             L"\"o\":{\"x\":\"1\"}}",
                             t));
  const struct {
    const wchar_t* name;
    uint32_t want;
  } cases[] = {{L"ok", 4294967295u}, {L"zero", 0},  {L"sign", 9},  {L"plus", 9},    {L"letters", 9},
               {L"space", 9},        {L"past", 9}, {L"empty", 9}, {L"o", 9},       {L"missing", 9}};
  for (const auto& c : cases) EXPECT_EQ(c.want, tPTreeGetID(t, c.name, 9)) << tToUTF8(c.name);
}

}  // namespace
