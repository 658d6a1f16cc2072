// ContentDirectory actions against a scripted server on 127.0.0.1: the
// request bytes of every action, escaping, and what each sink makes of the
// answers (and of no answer, a dropped or a cancelled request).
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browse_recorder.h"
#include "chain_runner.h"
#include "peer_support.h"
#include "script_server.h"
#include "test_support.h"
#include "upnp/mscp.h"

namespace {

using upnp_test::Answer;
using upnp_test::ChainRunner;
using upnp_test::ScriptConnection;
using upnp_test::ScriptServer;
using upnp_test::WaitFor;

// The lambda runs while the file's globals are initialised, before main, so the variable is in the
// environment before a test builds a chain. The overwrite flag of 1 replaces a value inherited
// from the shell.
const bool kScaled = [] {
  setenv("SIM_TIME_SCALE", "0.02", 1);
  return true;
}();

// Goes into the SOAPACTION header as well as the xmlns:u attribute of the expected bodies, so the
// two have to agree.
const char kCD[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:";
// kHead stops right after "<u:" and kTail starts with the ">" of the closing tag, so a body is
// kHead, the action name and its attributes, the arguments, "</u:" with the action name, then
// kTail.
const char kTail[] = "></s:Body></s:Envelope>";

// Takes markup and inserts it as it stands, so callers escape their own text. The u: prefix that
// the answers use is declared nowhere, and the tables still expect those answers to be understood.
std::string Envelope(const std::string& inner) {
  return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<s:Body>" +
         inner + "</s:Body></s:Envelope>";
}

// An empty detail gives a well-formed fault without any error code in it, which
// RequestsAreSentByteForByte uses as its answer to everything.
std::string Fault(const std::string& detail) {
  return Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                  "<detail>" +
                  detail + "</detail></s:Fault>");
}

// Builds the whole request, header order included, for a byte comparison. Content-Length counts
// the body after escaping: the seven characters of the ObjectID a&<>"'b take 27 bytes there. The
// path is fixed, so it fits a tree made with Start's default path.
std::string Expected(unsigned short port, const std::string& action, const std::string& body) {
  return "POST /ctl HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUser-Agent: POSIX, UPnP/1.0, KelvaroUPnP/1.0.1799, UPnP/1.0, "
         "KelvaroUPnP/1.0.1799\r\nSOAPACTION: \"" +
         kCD + "#" + action +
         "\"\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One record serves both callback shapes: OnId leaves the text fields empty and OnText leaves id
// at 0, so a table can compare all four fields for every kind of Get.
struct GetCall {
  int code;
  unsigned id;
  // Tells a null text from an empty string, which would look the same in the text field.
  bool hasText;
  std::string text;
};

// The user pointer is the test's own vector, so that vector has to live until the last callback,
// including the ones that arrive while the runner is being destroyed.
void OnId(UPnPService*, int code, void* user, unsigned id) {
  static_cast<std::vector<GetCall>*>(user)->push_back({code, id, false, ""});
}
// Copies the text into the record, so nothing depends on the pointer after the callback returns. A
// std::string must not be built from null, hence the test before it.
void OnText(UPnPService*, int code, void* user, char* text) {
  static_cast<std::vector<GetCall>*>(user)->push_back({code, 0, text != nullptr, text ? text : ""});
}

// Holds one web client on its own chain and one tree whose service points at the scripted server.
// A test starts its server first, because Start needs the port, and then makes its calls inside
// runner->Locked.
class Actions : public ::testing::Test {
 protected:
  // The order matters: the client is created in the runner's callback because it needs the chain,
  // and the tree is built afterwards because it takes the client.
  void Start(unsigned short port, const std::string& path = "/ctl") {
    ASSERT_TRUE(kScaled);
    runner = std::make_unique<ChainRunner>(
        [&](ILibChain* chain) { client = ILibCreateWebClient(5, chain); });
    ASSERT_TRUE(runner->ok());
    runner->Locked([&] {
      tree = std::make_unique<upnp_test::FakeTree>(
          client, "http://127.0.0.1:" + std::to_string(port) + path);
    });
  }
  // The runner goes first: requests still in flight are finished with a callback at that moment,
  // and they refer to the tree's service. Resetting an empty pointer does nothing, so a test may
  // already have dropped the runner itself.
  void TearDown() override {
    runner.reset();
    tree.reset();
  }
  // Copies the calls under the runner's lock and so needs a live runner. After runner.reset() a
  // test reads browses.Calls() directly.
  std::vector<upnp_test::BrowseCall> BrowseCalls() {
    std::vector<upnp_test::BrowseCall> c;
    runner->Locked([&] { c = browses.Calls(); });
    return c;
  }

  // Not owned here: it goes with the runner, so it must not be used after runner.reset().
  ILibWebClientModule* client = nullptr;
  std::unique_ptr<ChainRunner> runner;
  std::unique_ptr<upnp_test::FakeTree> tree;
  upnp_test::BrowseRecorder browses;
};

// The value of <name>...</name> in a request body.
std::string Element(const std::string& req, const std::string& name) {
  // Matches the bare tag, so an element with attributes is not found, and a missing one gives an
  // empty string. The value comes back as sent, with its entities still escaped.
  std::size_t a = req.find("<" + name + ">");
  std::size_t b = req.find("</" + name + ">");
  if (a == std::string::npos || b == std::string::npos) return "";
  // Steps over the name and its two angle brackets, 10 characters for ObjectID.
  a += name.size() + 2;
  return req.substr(a, b - a);
}

// Reads the action name out of the SOAPACTION header. The namespace in the body is followed by a
// quote and not by #, so it cannot match in place of the header.
std::string Action(const std::string& req) {
  std::size_t a = req.find("ContentDirectory:1#");
  if (a == std::string::npos) return "";
  // The length of "ContentDirectory:1#", 16 characters plus 3; the name then runs up to the
  // closing quote.
  a += 19;
  return req.substr(a, req.find('"', a) - a);
}

TEST_F(Actions, RequestsAreSentByteForByte) {
  ScriptServer server([&](ScriptConnection& c, int) {
    for (;;) {
      std::string req = c.ReadRequest();
      if (req.empty()) return;
      // Noted before the answer is written, so once all four callbacks have come, all four
      // requests are in the notes.
      server.Note(req);
      c.Write(Answer(500, Fault("")));
    }
  });
  Start(server.port());
  std::vector<GetCall> gets;
  // Holds the five characters for which XML has predefined entities.
  const std::string id = "a&<>\"'b";
  runner->Locked([&] {
    // 4294967295 is the largest 32-bit unsigned value; formatted as a signed number it would go
    // out as -1.
    ASSERT_EQ(browses.Browse(tree->service, 1, id, 4294967295u, 256, "BrowseMetadata",
                             "dc:title,res@size", "+dc:title"),
              0);
    ASSERT_EQ(MSCP_Invoke_ContentDirectory_GetSystemUpdateID(tree->service, OnId, &gets), 0);
    ASSERT_EQ(MSCP_Invoke_ContentDirectory_GetSortCapabilities(tree->service, OnText, &gets), 0);
    ASSERT_EQ(MSCP_Invoke_ContentDirectory_GetSearchCapabilities(tree->service, OnText, &gets), 0);
  });
  ASSERT_TRUE(WaitFor([&] { return gets.size() == 3 && browses.Calls().size() == 1; }));
  std::map<std::string, std::string> byAction;
  // Keyed by action so that the comparison does not rest on the order of arrival. An action that
  // was not seen reads as an empty string below and fails the comparison.
  for (const auto& req : server.Notes()) byAction[Action(req)] = req;
  const std::string browseBody =
      std::string(kHead) + "Browse xmlns:u=\"" + kCD +
      "\"><ObjectID>a&amp;&lt;&gt;&quot;&apos;b</ObjectID><BrowseFlag>BrowseMetadata</BrowseFlag>"
      "<Filter>dc:title,res@size</Filter><StartingIndex>4294967295</StartingIndex>"
      "<RequestedCount>256</RequestedCount><SortCriteria>+dc:title</SortCriteria></u:Browse" +
      kTail;
  EXPECT_EQ(byAction["Browse"], Expected(server.port(), "Browse", browseBody));
  // These three take no arguments, so the expected body is an action element with nothing between
  // its tags.
  for (const std::string action :
       {"GetSystemUpdateID", "GetSortCapabilities", "GetSearchCapabilities"}) {
    EXPECT_EQ(byAction[action],
              Expected(server.port(), action,
                       std::string(kHead) + action + " xmlns:u=\"" + kCD + "\"></u:" + action + kTail));
  }
  // An independent XML reader gets the ObjectID back.
  upnp_test::TempDir dir;
  upnp_test::WriteFile(dir.File("body.xml"), browseBody);
  // The first child of Body is the action element. Its arguments carry no prefix and no default
  // namespace, so the script finds them by their plain names.
  ASSERT_TRUE(upnp_test::RunTool(
      {"python3", "-c",
       "import sys, xml.etree.ElementTree as E\n"
       "r = E.parse(sys.argv[1]).getroot()\n"
       "b = r.find('{http://schemas.xmlsoap.org/soap/envelope/}Body')[0]\n"
       "sys.stdout.write(b.find('ObjectID').text + '|' + b.find('StartingIndex').text)\n",
       dir.File("body.xml")},
      dir.File("out")));
  EXPECT_EQ(upnp_test::ReadFile(dir.File("out")), id + "|4294967295");
  EXPECT_EQ(gets[0].code, 500) << "an empty detail is a refusal";
}

struct BrowseCase {
  const char* what;
  int status;
  std::string body;
  // The code handed to the callback, not the HTTP status. The table expects 0 for a usable answer,
  // -2 for a 200 whose body does not fit, and 500 or the number in the detail for a refusal.
  int code;
  bool hasResult;
  std::string result;
  // In the order NumberReturned, TotalMatches, UpdateID; all three are expected to be 0 whenever
  // the code is not 0.
  unsigned n, total, update;
};

// The index of a case is sent as its ObjectID and passed as the callback's id, so the server picks
// the right answer on whichever connection the request arrives.
TEST_F(Actions, BrowseSinkTable) {
  // The callback has to deliver this very text with its inner &amp; intact; a sink that unescaped
  // once too often would hand over a bare & and fail.
  const std::string full = upnp_test::BrowseAnswerBody("<DIDL-Lite a=\"1\">x &amp; y</DIDL-Lite>",
                                                       1, 12, 7);
  // A response needs exactly four children: three or five give -2. A number that does not parse
  // counts as 0 without failing the call, so "x" and "-1" give 0 and 0 while UpdateID 5 is kept.
  // An empty Result arrives as null. The detail's number is used with status 500 and the element
  // name MSCP_Erro; with status 403 the same detail gives 500.
  const std::vector<BrowseCase> cases = {
      {"the four outputs", 200, full, 0, true, "<DIDL-Lite a=\"1\">x &amp; y</DIDL-Lite>", 1, 12, 7},
      {"no UpdateID", 200,
       Envelope("<u:BrowseResponse><Result>r</Result><NumberReturned>1</NumberReturned>"
                "<TotalMatches>1</TotalMatches></u:BrowseResponse>"),
       -2, false, "", 0, 0, 0},
      {"five children", 200,
       Envelope("<u:BrowseResponse><Result>r</Result><NumberReturned>1</NumberReturned>"
                "<NumberReturned>1</NumberReturned><TotalMatches>1</TotalMatches>"
                "<UpdateID>1</UpdateID></u:BrowseResponse>"),
       -2, false, "", 0, 0, 0},
      {"empty Result", 200,
       Envelope("<u:BrowseResponse><Result></Result><NumberReturned>0</NumberReturned>"
                "<TotalMatches>3</TotalMatches><UpdateID>2</UpdateID></u:BrowseResponse>"),
       0, false, "", 0, 3, 2},
      {"a number that does not parse", 200,
       Envelope("<u:BrowseResponse><Result>r</Result><NumberReturned>x</NumberReturned>"
                "<TotalMatches>-1</TotalMatches><UpdateID>5</UpdateID></u:BrowseResponse>"),
       0, true, "r", 0, 0, 5},
      {"not XML", 200, "<s:Envelope><s:Body>", -2, false, "", 0, 0, 0},
      {"no BrowseResponse", 200, Envelope("<x/>"), -2, false, "", 0, 0, 0},
      {"403", 403, Fault("<MSCP_Erro><errorCode>720</errorCode></MSCP_Erro>"), 500, false, "", 0, 0,
       0},
      {"a standard fault 701", 500,
       Fault("<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>701</errorCode>"
             "<errorDescription>No such object</errorDescription></UPnPError>"),
       500, false, "", 0, 0, 0},
      {"the nine-character detail", 500, Fault("<MSCP_Erro><errorCode>720</errorCode></MSCP_Erro>"),
       720, false, "", 0, 0, 0},
      {"the ten-character detail", 500,
       Fault("<MSCP_Error><errorCode>720</errorCode></MSCP_Error>"), 500, false, "", 0, 0, 0},
      {"a negative code", 500, Fault("<MSCP_Erro><errorCode>-7</errorCode></MSCP_Erro>"), -7, false,
       "", 0, 0, 0},
      {"an error page", 404, "<html><body>gone</body></html>", 500, false, "", 0, 0, 0},
  };
  ScriptServer server([&](ScriptConnection& c, int) {
    for (;;) {
      std::string req = c.ReadRequest();
      if (req.empty()) return;
      std::size_t i = std::stoul(Element(req, "ObjectID"));
      c.Write(Answer(cases[i].status, cases[i].body));
    }
  });
  Start(server.port());
  runner->Locked([&] {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      ASSERT_EQ(browses.Browse(tree->service, static_cast<int>(i), std::to_string(i)), 0);
    }
  });
  ASSERT_TRUE(WaitFor([&] { return browses.Calls().size() == cases.size(); }));
  std::vector<upnp_test::BrowseCall> calls = BrowseCalls();
  // calls[i] belongs to case i only if the callbacks come in the order of the requests; the first
  // check, on the id, establishes that before the others are read.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const BrowseCase& k = cases[i];
    const upnp_test::BrowseCall& c = calls[i];
    EXPECT_EQ(c.id, static_cast<int>(i)) << k.what;
    EXPECT_EQ(c.code, k.code) << k.what;
    EXPECT_EQ(c.hasResult, k.hasResult) << k.what;
    EXPECT_EQ(c.result, k.result) << k.what;
    EXPECT_EQ(c.numberReturned, k.n) << k.what;
    EXPECT_EQ(c.totalMatches, k.total) << k.what;
    EXPECT_EQ(c.updateID, k.update) << k.what;
  }
  // Back to a single reference: neither a good answer nor a failed one leaves a reference behind
  // on the tree.
  runner->Locked([&] { EXPECT_EQ(tree->root->RefCount, 1); });
}

struct GetCase {
  const char* what;
  int kind;  // 0 GetSystemUpdateID, 1 GetSortCapabilities, 2 GetSearchCapabilities
  int status;
  std::string body;
  int code;
  unsigned id;
  bool hasText;
  std::string text;
};

// Unlike Browse, a Get passes on the number in the detail with status 403 too: the detail with 402
// gives 402, and a plain "forbidden" gives 500.
TEST_F(Actions, GetSinkTable) {
  const std::vector<GetCase> cases = {
      {"an Id", 0, 200, Envelope("<u:GetSystemUpdateIDResponse><Id>42</Id></u:GetSystemUpdateIDResponse>"),
       0, 42, false, ""},
      {"an Id that is not a number", 0, 200,
       Envelope("<u:GetSystemUpdateIDResponse><Id>x</Id></u:GetSystemUpdateIDResponse>"), 0, 0,
       false, ""},
      {"two Ids", 0, 200,
       Envelope("<u:GetSystemUpdateIDResponse><Id>1</Id><Id>2</Id></u:GetSystemUpdateIDResponse>"),
       -2, 0, false, ""},
      {"sort capabilities", 1, 200,
       Envelope("<u:GetSortCapabilitiesResponse><SortCaps>dc:title,dc:date</SortCaps>"
                "</u:GetSortCapabilitiesResponse>"),
       0, 0, true, "dc:title,dc:date"},
      {"empty sort capabilities", 1, 200,
       Envelope("<u:GetSortCapabilitiesResponse><SortCaps/></u:GetSortCapabilitiesResponse>"), 0, 0,
       false, ""},
      {"403 to a Get", 1, 403, "forbidden", 500, 0, false, ""},
      {"403 with the detail", 1, 403, Fault("<MSCP_Erro><errorCode>402</errorCode></MSCP_Erro>"),
       402, 0, false, ""},
      {"search capabilities, escaped", 2, 200,
       Envelope("<u:GetSearchCapabilitiesResponse><SearchCaps>a&amp;b</SearchCaps>"
                "</u:GetSearchCapabilitiesResponse>"),
       0, 0, true, "a&b"},
      {"the wrong response element", 2, 200,
       Envelope("<u:GetSortCapabilitiesResponse><SearchCaps>a</SearchCaps>"
                "</u:GetSortCapabilitiesResponse>"),
       -2, 0, false, ""},
  };
  // A Get has no argument that could carry an index, so answers are dealt out in order of arrival
  // and the table relies on requests being served in the order they were made. Atomic because
  // handlers of different connections may share it.
  std::atomic<std::size_t> next{0};
  ScriptServer server([&](ScriptConnection& c, int) {
    for (;;) {
      std::string req = c.ReadRequest();
      if (req.empty()) return;
      const GetCase& k = cases[next++];
      c.Write(Answer(k.status, k.body));
    }
  });
  Start(server.port());
  std::vector<GetCall> gets;
  runner->Locked([&] {
    for (const GetCase& k : cases) {
      int r = k.kind == 0
                  ? MSCP_Invoke_ContentDirectory_GetSystemUpdateID(tree->service, OnId, &gets)
              : k.kind == 1
                  ? MSCP_Invoke_ContentDirectory_GetSortCapabilities(tree->service, OnText, &gets)
                  : MSCP_Invoke_ContentDirectory_GetSearchCapabilities(tree->service, OnText, &gets);
      ASSERT_EQ(r, 0);
    }
  });
  ASSERT_TRUE(WaitFor([&] { return gets.size() == cases.size(); }));
  runner->Locked([&] {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(gets[i].code, cases[i].code) << cases[i].what;
      EXPECT_EQ(gets[i].id, cases[i].id) << cases[i].what;
      EXPECT_EQ(gets[i].hasText, cases[i].hasText) << cases[i].what;
      EXPECT_EQ(gets[i].text, cases[i].text) << cases[i].what;
    }
    EXPECT_EQ(tree->root->RefCount, 1);
  });
}

// The first half ends with the client giving up by itself (-1), the second with the client being
// destroyed under its requests (5).
TEST_F(Actions, NoAnswerAndADroppedRequest) {
  ScriptServer server([&](ScriptConnection& c, int) {
    std::string req = c.ReadRequest();
    if (Element(req, "ObjectID") == "close") return;  // closes without an answer
    c.WaitClosed(5000);                               // never answers
  });
  Start(server.port());
  std::vector<GetCall> gets;
  runner->Locked([&] { ASSERT_EQ(browses.Browse(tree->service, 1, "close"), 0); });
  ASSERT_TRUE(WaitFor([&] { return browses.Calls().size() == 1; }, 20000));
  EXPECT_EQ(BrowseCalls()[0].code, -1);
  runner->Locked([&] {
    ASSERT_EQ(browses.Browse(tree->service, 2, "stay"), 0);
    ASSERT_EQ(MSCP_Invoke_ContentDirectory_GetSystemUpdateID(tree->service, OnId, &gets), 0);
  });
  ASSERT_TRUE(WaitFor([&] { return server.accepted() >= 2; }));
  // Destroying the runner has to call back for the held Browse and for the Get, so gets and
  // browses must still exist here. The tree stays until TearDown, which lets its RefCount be read
  // below.
  runner.reset();  // the client goes with the requests in flight
  std::vector<upnp_test::BrowseCall> calls = browses.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].code, 5);
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].code, 5);
  EXPECT_EQ(tree->root->RefCount, 1);
}

TEST_F(Actions, NothingIsSentToAnUnusableControlURL) {
  // The port does not matter, since no request is expected to leave; it only fills in the first
  // control URL, which the loop replaces.
  Start(9);
  std::vector<GetCall> gets;
  runner->Locked([&] {
    EXPECT_EQ(MSCP_Invoke_ContentDirectory_Browse(nullptr, upnp_test::BrowseRecorder::Callback,
                                                  nullptr, "0", "", "", 0, 0, ""),
              -1);
    // Each URL breaks one rule: a host name, https, port 0, a port above 65535, an address of five
    // parts, a space in the path, and no URL at all.
    for (const char* url : {"http://localhost:80/ctl", "https://127.0.0.1/ctl",
                            "http://127.0.0.1:0/ctl", "http://127.0.0.1:65536/ctl",
                            "http://255.255.255.255.1/ctl", "http://127.0.0.1/c tl", ""}) {
      // The service owns its ControlURL as a malloc block, so the old one is freed and the new one
      // comes from strdup.
      std::free(tree->service->ControlURL);
      tree->service->ControlURL = strdup(url);
      // A refused call reports through its return value alone: the recorders have to stay empty,
      // otherwise a caller would be told twice. The reference count also has to be back at 1 after
      // each refusal.
      EXPECT_EQ(browses.Browse(tree->service, 1), -1) << url;
      EXPECT_EQ(MSCP_Invoke_ContentDirectory_GetSystemUpdateID(tree->service, OnId, &gets), -1);
      EXPECT_EQ(tree->root->RefCount, 1) << url;
    }
  });
  EXPECT_TRUE(browses.Calls().empty());
  EXPECT_TRUE(gets.empty());
}

TEST(ErrorCode, HostileBodiesAreRefusals) {
  for (const std::string& body : {std::string(), std::string("<"), std::string("<a><b></a>"),
                                 std::string("<Envelope><Body><Fault><detail><MSCP_Erro>"
                                             "<errorCode>12</errorCode></MSCP_Erro></detail>"
                                             "</Fault></Body></Envelope>")}) {
    upnp_test::ExactCopy copy(body);
    // An empty body is passed as null with length 0, which has to be a refusal and not a crash.
    int code = MSCP_GetErrorCode(copy.length() ? copy.data : nullptr, copy.length());
    // The three bad bodies have at most 10 characters and give 500; the long one is well formed
    // and gives its 12, although its elements carry no namespace prefix.
    EXPECT_EQ(code, body.size() > 20 ? 12 : 500) << body;
  }
}

}  // namespace
