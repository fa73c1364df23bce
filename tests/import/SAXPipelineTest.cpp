// The two-thread parse: a handler sees from it what it sees from a direct
// parse, errors arrive after the events before them, a stop ends it early.
// The scanner a file without a DOCTYPE is read by gives what the default
// one gives.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <vector>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "import/SAXPipeline.h"
#include "import/XMLFileForm.h"
#include "import/SAXEventLog.h"
#include "import/XMLReaderFactory.h"
#include "support/Sanitizers.h"
#include "support/TestSupport.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// Resolves entities from the test's folder and notes each question in the
// handler's log (so its place among the events is compared too).
class tcLoggingResolver : public EntityResolver {
 public:
  explicit tcLoggingResolver(tcLogHandler& log) : m_Log(log) {}
  InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
    m_Log.Note("resolve" + tcLogHandler::T(systemId));
    return new LocalFileInputSource(systemId);
  }

 private:
  tcLogHandler& m_Log;
};

class SAXPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override { XMLPlatformUtils::Initialize(); }
  void TearDown() override { XMLPlatformUtils::Terminate(); }

  std::u16string Write(const std::string& name, const std::string& text) {
    const std::string path = dir.file(name);
    testsupport::WriteFile(path, text);
    return std::u16string(path.begin(), path.end());
  }

  // A reader set up as the importers set theirs, every handler the log.
  struct tsRun {
    tcLogHandler log;
    tcLoggingResolver resolver{log};
    tcXMLReader reader{&resolver};
    explicit tsRun(bool errorHandler = true) {
      reader->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
      reader->setContentHandler(&log);
      if (errorHandler) reader->setErrorHandler(&log);
      reader->setLexicalHandler(&log);
      reader->setDeclarationHandler(&log);
    }
  };

  testsupport::TempDir dir;
};

TEST_F(SAXPipelineTest, HandlersSeeWhatADirectParseGives) {
  Write("ext.dtd", "<!ELEMENT r ANY>\n<!ATTLIST r d CDATA 'dflt'>\n<!ENTITY ext 'from \xF0\x9F\x98\x80 dtd'>\n");
  Write("part.xml", "<part>included &amp; more</part>");
  const std::string longText(300, 'x');
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"attributes with entities and namespaces",
       "<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY e 'ent&#x10437;'>]>\n"
       "<r xmlns:p='urn:p' a='x&amp;y&e;&lt;' p:b=\"2 &#x1F600;\">t&e;<p:c/><?pi some data?></r>"},
      {"text split across batches",
       "<r>\n  <t>" + longText + "&amp;" + longText + "</t>\n  <t><![CDATA[" + longText +
           "]]></t><!-- a comment " + longText + " -->\n</r>"},
      {"characters beyond the BMP",
       "<r k='\xF0\x90\x90\xB7'>\xF0\x9F\x98\x80 and \xF0\x90\x90\xB7\xE4\xB8\xAD&#x10FFFF;</r>"},
      {"external DTD and entity through the resolver",
       "<!DOCTYPE r SYSTEM 'ext.dtd' [<!ENTITY part SYSTEM 'part.xml'>]>\n<r>&ext; &part;</r>"},
      {"a fatal error with its line", "<r>\n<a>one</a>\n<b>two</c>\n<a>after</a></r>"},
      {"an undeclared entity", "<r>&nope;</r>"},
      // Beyond a batch's room for texts: the batch grows (and one grown
      // far gives that memory back when it is taken again).
      {"a text longer than a batch", "<r><t>" + std::string(300000, 'y') + "</t><t>after</t></r>"},
      // Names are recorded once a batch and known again: by the parser's
      // pointers where they always hold the same text, by the text where
      // the parser reuses its buffers for other names.
      {"attribute names that take each other's places from tag to tag",
       "<r><a x='1'/><a y='2'/><a x='3' y='4'/><b y='5' x='6' z='7'/><a xml:lang='de' lang='x'/><a xy='8'/></r>"},
      {"one local name under several prefixes of one namespace and of others",
       "<r xmlns:p='urn:a' xmlns:q='urn:a' xmlns:t='urn:a' xmlns:s='urn:b'>"
       "<p:e p:k='1' s:k='2'/><q:e s:k='3' k='4'/><t:e/><q:e/><p:e/><e/>"
       "<s:e xmlns:p='urn:b'><p:e/><q:e/></s:e><p:e/></r>"},
      {"attribute types a DTD declares",
       "<!DOCTYPE r [<!ATTLIST t i ID #IMPLIED n NMTOKEN #IMPLIED c (x|y) 'x' d CDATA #FIXED 'f'>]>\n"
       "<r><t i='a1' n='tok'/><t i='a2' c='y'/><t/></r>"},
      {"more names than a batch keeps", [] {
         std::string xml = "<r>";
         for (int n = 0; n < 300; ++n)
           xml += "<e" + std::to_string(n) + " a" + std::to_string(n) + "='" + std::to_string(n) + "' b='" +
                  std::to_string(n % 7) + "'/><e" + std::to_string(n % 5) + " b='x'/>";
         return xml + "</r>";
       }()},
      {"layout between elements and text that only begins like it",
       "<r>\n  <a>\n  x</a>\n\t\t<b/>\n \t<c/>\n" + std::string(70, ' ') +
           "<d/>\n<e>\n</e>  \n  <f/>\n\n  <g>\n  </g>\n  </r>"},
      // A run's length takes more than the 24 bits beside the kind in the
      // event record: the parser hands plain text over a million units at
      // a time, a CDATA section whole, and the largest its buffer holds
      // under the reader's memory limit is 2^24 - 1 units.
      {"a run as long as the reader takes", "<r><![CDATA[" + std::string((1 << 24) - 1, 'z') + "]]><z/></r>"},
      // Batches of the default room, one after the other.
      {"thousands of elements", [] {
         std::string xml = "<r>\n";
         for (int n = 0; n < 20000; ++n) xml += "  <e n='" + std::to_string(n) + "'>t" + std::to_string(n) + "</e>\n";
         return xml + "</r>";
       }()},
  };
  // Batches of a few units and events split nearly every event from the
  // one before; the defaults keep whole documents in one batch.
  const tsSAXPipelineOptions tiny{8, 3, 2};
  const tsSAXPipelineOptions defaults;
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Write("case" + std::to_string(i++) + ".xml", c.xml);
    tsRun direct;
    direct.reader->parse((const XMLCh*)path.c_str());
    ASSERT_FALSE(direct.log.log.empty());
    for (const tsSAXPipelineOptions* options : {&tiny, &defaults}) {
      tsRun piped;
      const tsSAXPipelineStats stats = tParseInPipeline(piped.reader.Get(), (const XMLCh*)path.c_str(), nullptr, *options);
      EXPECT_EQ(direct.log.log, piped.log.log);
      EXPECT_EQ(stats.eventsRecorded, stats.eventsReplayed);
      // The reader has its own handlers back.
      EXPECT_EQ(piped.reader->getContentHandler(), &piped.log);
      EXPECT_EQ(piped.reader->getEntityResolver(), &piped.resolver);
    }
  }
}

// A document of n small elements, one a line after the first.
std::string Elements(int n, const std::string& tail = "") {
  std::string xml = "<r>\n";
  for (int i = 0; i < n; ++i) xml += "<e n='" + std::to_string(i) + "'>text " + std::to_string(i) + "</e>\n";
  return xml + tail + "</r>\n";
}

TEST_F(SAXPipelineTest, AnErrorInTheMiddleArrivesAfterTheEventsBeforeIt) {
  const int n = 50000;  // many batches before the error
  const std::u16string path = Write("bad.xml", Elements(n, "<e>broken</f>\n<e>after</e>\n"));
  tsRun run;
  tParseInPipeline(run.reader.Get(), (const XMLCh*)path.c_str());
  EXPECT_TRUE(run.log.sawFatal);
  EXPECT_EQ((XMLFileLoc)n + 2, run.log.fatalLine);
  EXPECT_EQ(n + 2, run.log.startTags);  // the root, the good ones, the broken one
  EXPECT_EQ(0, run.log.startTagsAfterError);
}

// The batches a parse leaves for the next one (a few MiB of buffers) are
// freed when asked, as a window asks once its document is open, and the
// next parse makes fresh ones and gives the same events.
TEST_F(SAXPipelineTest, TheBatchesKeptForTheNextParseGoWhenAskedAndTheNextParseMakesItsOwn) {
  const std::u16string path = Write("kept.xml", Elements(50000));
  tsRun first;
  tParseInPipeline(first.reader.Get(), (const XMLCh*)path.c_str());
  ASSERT_EQ(50001, first.log.startTags);
  // A sanitizer's own allocator answers the C library's count with nothing;
  // there the let-go is only run, and the second parse checked.
  const bool heapCounted = !testsupport::kAddressSanitizer && !testsupport::kThreadSanitizer;
  const auto inUse = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
  const size_t kept = inUse();
  tLetGoOfKeptParseBatches();
  const size_t after = inUse();
  if (heapCounted) {
    ASSERT_LT(after, kept);
    EXPECT_GT(kept - after, size_t(512) << 10) << "the kept batches' buffers are still held";
  }
  tLetGoOfKeptParseBatches();
  if (heapCounted) EXPECT_LT(inUse(), after + (size_t(64) << 10)) << "nothing is kept after the first let-go";
  tsRun second;
  tParseInPipeline(second.reader.Get(), (const XMLCh*)path.c_str());
  EXPECT_EQ(first.log.log, second.log.log);
}

// A resolver that fails the way a broken one would.
class tcFailingResolver : public EntityResolver {
 public:
  InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override {
    throw std::runtime_error("resolver failed");
  }
};

TEST_F(SAXPipelineTest, WhatTheParseThrowsIsRaisedAfterTheEventsBeforeIt) {
  const int n = 50000;
  const std::u16string path =
      Write("entity.xml", "<!DOCTYPE r [<!ENTITY x SYSTEM 'x.xml'>]>\n" + Elements(n, "<e>&x;</e>\n"));
  auto run = [&](bool piped, int& startTags) {
    tcLogHandler log;
    tcFailingResolver resolver;
    tcXMLReader reader(&resolver);
    reader->setContentHandler(&log);
    std::string what = "nothing thrown";
    try {
      if (piped)
        tParseInPipeline(reader.Get(), (const XMLCh*)path.c_str());
      else
        reader->parse((const XMLCh*)path.c_str());
    } catch (const std::runtime_error& e) {
      what = e.what();
    }
    startTags = log.startTags;
    return what;
  };
  int directTags = 0, pipedTags = 0;
  EXPECT_EQ("resolver failed", run(false, directTags));
  EXPECT_EQ("resolver failed", run(true, pipedTags));
  EXPECT_EQ(n + 2, directTags);
  EXPECT_EQ(directTags, pipedTags);
}

// A start tag's attributes, the second of which can't be read (as when
// there is no memory for its value).
class tcFailingAttributes : public Attributes {
 public:
  XMLSize_t getLength() const override { return 3; }
  const XMLCh* getURI(const XMLSize_t) const override { return u""; }
  const XMLCh* getLocalName(const XMLSize_t i) const override { return kNames[i]; }
  const XMLCh* getQName(const XMLSize_t i) const override { return kNames[i]; }
  const XMLCh* getType(const XMLSize_t) const override { return u"CDATA"; }
  const XMLCh* getValue(const XMLSize_t i) const override {
    if (i == 1) throw std::bad_alloc();
    return u"value";
  }
  bool getIndex(const XMLCh* const, const XMLCh* const, XMLSize_t&) const override { return false; }
  int getIndex(const XMLCh* const, const XMLCh* const) const override { return -1; }
  bool getIndex(const XMLCh* const, XMLSize_t&) const override { return false; }
  int getIndex(const XMLCh* const) const override { return -1; }
  const XMLCh* getType(const XMLCh* const, const XMLCh* const) const override { return nullptr; }
  const XMLCh* getType(const XMLCh* const) const override { return nullptr; }
  const XMLCh* getValue(const XMLCh* const, const XMLCh* const) const override { return nullptr; }
  const XMLCh* getValue(const XMLCh* const) const override { return nullptr; }

 private:
  static constexpr const XMLCh* kNames[3] = {u"id", u"lang", u"type"};
};

// A parser whose third start tag fails while its attributes are read,
// after a whole one: the handlers it was given get the events of a parse.
class tcFailingStartTagReader : public SAX2XMLReaderImpl {
 public:
  using SAX2XMLReaderImpl::parse;
  void parse(const XMLCh* const) override {
    ContentHandler* h = getContentHandler();
    tcFailingAttributes failing;
    std::unique_ptr<Attributes> none(new tcNoAttributes);
    h->startDocument();
    h->startElement(u"", u"martif", u"martif", *none);
    for (int i = 0; i < count; ++i) {
      h->startElement(u"", u"termEntry", u"termEntry", *none);
      h->endElement(u"", u"termEntry", u"termEntry");
    }
    h->startElement(u"", u"termEntry", u"termEntry", failing);
    h->endElement(u"", u"termEntry", u"termEntry");
    h->endElement(u"", u"martif", u"martif");
    h->endDocument();
  }
  int count = 1;

 private:
  class tcNoAttributes : public tcFailingAttributes {
   public:
    XMLSize_t getLength() const override { return 0; }
  };
};

// A start tag whose attributes fail to be read part way reaches no handler:
// the two-thread parse hands on the events before it, whole, and then what
// was thrown. In the first batch or after many.
TEST_F(SAXPipelineTest, AStartTagWhoseAttributesFailIsNotHandedOn) {
  for (const int before : {1, 20000}) {
    SCOPED_TRACE(before);
    {
      tcLogHandler log;
      tcFailingStartTagReader reader;
      reader.count = before;
      reader.setContentHandler(&log);
      bool thrown = false;
      try {
        tParseInPipeline(&reader, u"failing.xml");
      } catch (const std::bad_alloc&) {
        thrown = true;
      }
      EXPECT_TRUE(thrown);
      // The root and the whole entries; not the failing one.
      EXPECT_EQ(before + 1, log.startTags) << log.log.substr(log.log.size() > 400 ? log.log.size() - 400 : 0);
      EXPECT_EQ(std::string::npos, log.log.find("[lang]"));
      EXPECT_EQ(std::string::npos, log.log.find("[id]")) << "the failing start tag was handed on";
    }
  }
}

TEST_F(SAXPipelineTest, AStopEndsTheParseAndTheWorkerEarly) {
  const int n = 200000;
  const std::u16string path = Write("big.xml", Elements(n));
  const tsSAXPipelineOptions options{4096, 256, 3};
  const uint64_t allEvents = 4 * (uint64_t)n;  // far fewer than the file makes
  // Stopped by the predicate: no event after the one that answered true.
  {
    tsRun run;
    const tsSAXPipelineStats stats = tParseInPipeline(
        run.reader.Get(), (const XMLCh*)path.c_str(), [&] { return run.log.startTags == 1000; }, options);
    EXPECT_EQ(1000, run.log.startTags);
    EXPECT_EQ(std::string::npos, run.log.log.find("endDocument"));
    // The worker stopped within the queue's reach of the replay.
    EXPECT_LE(stats.eventsRecorded, stats.eventsReplayed + (options.batches + 1) * (options.batchEvents + 2));
    EXPECT_LT(stats.eventsRecorded, allEvents);
    EXPECT_EQ(run.reader->getContentHandler(), &run.log);
  }
  // Stopped by a handler's exception, as the importers stop: it passes
  // through, and the same reader parses again afterwards.
  {
    struct tcThrowing : tcLogHandler {
      void startElement(const XMLCh* const u, const XMLCh* const l, const XMLCh* const q,
                        const Attributes& a) override {
        tcLogHandler::startElement(u, l, q, a);
        if (startTags == 777) throw std::runtime_error("handler stopped");
      }
    } throwing;
    tsRun run;
    run.reader->setContentHandler(&throwing);
    EXPECT_THROW(tParseInPipeline(run.reader.Get(), (const XMLCh*)path.c_str(), nullptr, options),
                 std::runtime_error);
    EXPECT_EQ(777, throwing.startTags);
    EXPECT_EQ(run.reader->getContentHandler(), &throwing);
    const std::u16string small = Write("small.xml", Elements(3));
    run.reader->setContentHandler(&run.log);
    tParseInPipeline(run.reader.Get(), (const XMLCh*)small.c_str(), nullptr, options);
    EXPECT_EQ(4, run.log.startTags);
    EXPECT_NE(std::string::npos, run.log.log.find("endDocument"));
  }
}

// A worker whose every batch waits for the calling thread blocks on its
// queue: that time is told apart (in the parse's figures and the
// process's sum), so a benchmark does not take it for a worker kept off
// its processor. The calling thread is held in its first start tag until
// the worker is asleep in the queue's wait.
TEST_F(SAXPipelineTest, AWorkerBlockedForFreeBatchesCountsItsWait) {
  const std::u16string path = Write("big.xml", Elements(20000));
  const tsSAXPipelineOptions options{4096, 256, 2};
  // The process's other thread (the worker), asleep in a futex wait.
  auto workerWaiting = [] {
    const std::string self = std::to_string(gettid());
    for (const std::string& task : testsupport::FolderNames("/proc/self/task")) {
      if (task == self) continue;
      std::ifstream in("/proc/self/task/" + task + "/syscall");
      long call = -1;
      if (in >> call && call == SYS_futex) return true;
    }
    return false;
  };
  struct tcHolding : tcLogHandler {
    std::function<bool()> waiting;
    bool seen = false;
    void startElement(const XMLCh* const u, const XMLCh* const l, const XMLCh* const q,
                      const Attributes& a) override {
      tcLogHandler::startElement(u, l, q, a);
      if (startTags != 2) return;
      // Asleep there on 20 looks in a row, a millisecond apart: the queue's
      // wait, which lasts while this thread holds its batch, not a lock
      // taken in passing.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int inARow = 0;
      while (inARow < 20 && std::chrono::steady_clock::now() < deadline) {
        inARow = waiting() ? inARow + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      seen = inARow >= 20;
    }
  } holding;
  holding.waiting = workerWaiting;
  tsRun run;
  run.reader->setContentHandler(&holding);
  const double before = tSAXPipelineWorkerWaitSeconds();
  const tsSAXPipelineStats stats = tParseInPipeline(run.reader.Get(), (const XMLCh*)path.c_str(), nullptr, options);
  const double after = tSAXPipelineWorkerWaitSeconds();
  ASSERT_TRUE(holding.seen) << "the worker never blocked with every batch held by the calling thread";
  EXPECT_EQ(20001, holding.startTags);
  EXPECT_GT(stats.workerWaitSeconds, 0);
  EXPECT_NEAR(stats.workerWaitSeconds, after - before, 1e-6);
}

// The batches of one parse are kept for the next. What a parse leaves in
// them (events never replayed after a stop, an error's report, a text far
// beyond a batch's room) is gone when the next parse starts, also when the
// parser was shut down and started again in between.
TEST_F(SAXPipelineTest, BatchesKeptForTheNextParseCarryNothingOver) {
  const int n = 30000;
  const std::u16string broken = Write("broken.xml", Elements(n, "<e>broken</f>\n"));
  const std::u16string other =
      Write("other.xml", "<!DOCTYPE s [<!ENTITY x 'ent'>]>\n<s a='1'>&x;<t>" + std::string(700000, 'w') +
                             "</t><u b='2'>&x;</u>\n</s>\n");
  {
    tsRun run;
    tParseInPipeline(run.reader.Get(), (const XMLCh*)broken.c_str(), [&] { return run.log.startTags == n / 2; });
    EXPECT_EQ(n / 2, run.log.startTags);
  }
  {
    tsRun run;
    tParseInPipeline(run.reader.Get(), (const XMLCh*)broken.c_str());
    EXPECT_TRUE(run.log.sawFatal);
  }
  XMLPlatformUtils::Terminate();
  XMLPlatformUtils::Initialize();
  for (const std::u16string* path : {&other, &broken, &other}) {
    tsRun direct;
    direct.reader->parse((const XMLCh*)path->c_str());
    tsRun piped;
    const tsSAXPipelineStats stats = tParseInPipeline(piped.reader.Get(), (const XMLCh*)path->c_str());
    EXPECT_EQ(direct.log.log, piped.log.log);
    EXPECT_EQ(stats.eventsRecorded, stats.eventsReplayed);
  }
}

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

// The log with each of its lines (line end included) as edit gives it
// back, an empty one left out.
std::string EachLine(const std::string& log, const std::function<std::string(std::string)>& edit) {
  std::string out;
  size_t from = 0;
  while (from < log.size()) {
    size_t to = log.find('\n', from);
    to = to == std::string::npos ? log.size() : to + 1;
    out += edit(log.substr(from, to - from));
    from = to;
  }
  return out;
}

// An error's position left out: where the scanners tell an error inside a
// start tag (see below).
std::string WithoutErrorPositions(const std::string& log) {
  return EachLine(log, [](std::string line) {
    if (line.rfind("fatal line ", 0) != 0) return line;
    const size_t message = line.find(' ', 11);
    const size_t at = line.rfind(" @");
    return "fatal" + line.substr(message, at - message) + "\n";
  });
}

// A file without a DOCTYPE is read by the scanner of well-formedness alone,
// every other file by the default one: a reader whose scanner was chosen for
// the file gives every event, text and position the default scanner gives,
// and every error with its message, directly and on two threads. An error
// inside a start tag (an attribute twice, a bracket in a value, a prefix
// bound wrongly) the default scanner tells at the tag's end, after reading
// all of its attributes; the other where it meets it, in the same tag.
TEST_F(SAXPipelineTest, TheScannerChosenForAFileGivesWhatTheDefaultOneGives) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string dtd = dir.file("x.dtd");
  testsupport::WriteFile(dtd, "<!ENTITY e 'from the DTD'>");
  const struct {
    const char* name;
    std::string xml;
    bool wellFormedness;  // the scanner chosen
    bool errorInTag;
  } cases[] = {
      {"namespaces, default and prefixed, and the root's attributes",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tbx xmlns=\"urn:iso:std:iso:30042:ed-2\" xmlns:p=\"urn:p\" "
       "type=\"TBX-Basic\" style=\"dca\" xml:lang=\"en\">\n  <p:e p:k=\"1\" k=\"2\"><e xmlns=\"\" a=\"3\"/></p:e>\n"
       "</tbx>\n",
       true, false},
      {"attribute values normalised, references kept",
       "<r a='one\ttwo\nthree\r\nfour' b='&#9;&#10;&#13;x&amp;y&lt;&gt;&quot;&apos;' c=\"it's\"/>", true, false},
      {"text, references, CDATA, comments and instructions everywhere",
       bom + "<?xml version='1.0' standalone='yes'?>\r\n<!-- head <!DOCTYPE not one> -->\r\n<?app data?>\r\n"
             "<r>a&amp;b&#x10437;\xF0\x9F\x98\x80<![CDATA[<raw> & ]]]]><!-- c --><?pi x?>\r\n</r>\r\n<!-- tail -->",
       true, false},
      {"XML 1.1 with its line ends and characters",
       "<?xml version='1.1'?>\n<r a='x\xC2\x85y'>one\xC2\x85two\xE2\x80\xA8three&#x1;</r>", true, false},
      {"a text longer than the scanner's buffers", "<r>" + std::string(200000, 'x') + "&amp;</r>", true, false},
      {"one line without a declaration", "<r><a x='1'/><b>t</b></r>", true, false},
      {"an undeclared entity", "<r>\n<a>&nbsp;</a></r>", true, false},
      {"an unbound prefix", "<r>\n<q:a/></r>", true, false},
      {"a tag closed by another", "<r>\n<a>one</a>\n<b>two</c>\n</r>", true, false},
      {"a character XML 1.0 lacks", "<r>&#x1;</r>", true, false},
      {"text after the root", "<r/>\ntrail", true, false},
      {"a second root", "<r/><s/>", true, false},
      {"a lower-case doctype", "<!doctype r>\n<r/>", true, false},
      {"an attribute twice", "<r><a x='1'\n x='2'/></r>", true, true},
      {"one attribute under two prefixes of one namespace",
       "<r xmlns:p='urn:a' xmlns:q='urn:a'><a p:x='1' q:x='2'/></r>", true, true},
      {"a bracket in an attribute", "<r a='<'/>", true, true},
      {"the xmlns prefix bound", "<r xmlns:xmlns='urn:x'/>", true, true},
      // With a DOCTYPE the default scanner reads it: its entities and
      // defaults, and its events.
      {"an internal subset", "<!DOCTYPE r [<!ENTITY e 'ent'><!ATTLIST r d CDATA 'dflt'>]>\n<r>&e;</r>", false, false},
      {"a DOCTYPE after a comment",
       "<?xml version='1.0'?>\n<!-- c -->\n<!DOCTYPE martif SYSTEM '" + dtd + "'>\n<martif>&e;</martif>", false,
       false},
      {"an undeclared entity beside a DOCTYPE", "<!DOCTYPE r>\n<r>&nbsp;</r>", false, false},
      // The root not among the first bytes: not told.
      {"a prolog longer than the bytes looked at", "<!--" + std::string(70000, ' ') + "-->\n<r/>", false, false},
      {"no root", "<?xml version='1.0'?>\n", false, false},
      // A declaration with bytes beyond ASCII, which the encoding it
      // names reads as fewer characters: the prolog is not known.
      {"a declaration of four-byte characters in GB 18030",
       "<?xml version='1.0' encoding='GB18030' x='" + Repeated("\x81\x30\x81\x30", 30) + "'?><r/>", false, false},
      {"a declaration of two-byte characters in UTF-8",
       "<?xml version='1.0' encoding='UTF-8' x='" + Repeated("\xC3\xA9", 100) + "'?>\n<r/>", false, false},
  };
  std::vector<std::wstring> paths;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Write("scanner" + std::to_string(paths.size()) + ".xml", c.xml);
    paths.emplace_back(path.begin(), path.end());
    EXPECT_EQ(c.wellFormedness, tXMLFileHasNoDocumentType(paths.back()));
    tsRun direct;
    direct.reader->parse((const XMLCh*)path.c_str());
    const std::string expected = c.errorInTag ? WithoutErrorPositions(direct.log.log) : direct.log.log;
    for (bool piped : {false, true}) {
      tsRun chosen;
      chosen.reader.ChooseScannerFor(paths.back());
      const XMLCh* name = (const XMLCh*)chosen.reader->getProperty(XMLUni::fgXercesScannerName);
      EXPECT_TRUE(XMLString::equals(name, c.wellFormedness ? XMLUni::fgWFXMLScanner : XMLUni::fgIGXMLScanner));
      if (piped)
        tParseInPipeline(chosen.reader.Get(), (const XMLCh*)path.c_str());
      else
        chosen.reader->parse((const XMLCh*)path.c_str());
      EXPECT_EQ(expected, c.errorInTag ? WithoutErrorPositions(chosen.log.log) : chosen.log.log);
    }
  }
  // One reader, its scanner chosen again for each file: a DOCTYPE's entity
  // is read between two files without one.
  tsRun one;
  for (size_t k : {size_t(0), size_t(17), size_t(5), size_t(18)}) {
    SCOPED_TRACE(cases[k].name);
    tsRun direct;
    direct.reader->parse((const XMLCh*)std::u16string(paths[k].begin(), paths[k].end()).c_str());
    one.reader.ChooseScannerFor(paths[k]);
    one.log.log.clear();
    one.reader->parse((const XMLCh*)std::u16string(paths[k].begin(), paths[k].end()).c_str());
    EXPECT_EQ(direct.log.log, one.log.log);
  }
  EXPECT_NE(std::string::npos, one.log.log.find("from the DTD")) << one.log.log;
  // UTF-16 with its mark, and a file that is not there.
  const std::u16string utf16 = u"\uFEFF<?xml version='1.0' encoding='UTF-16'?>\n<r a='\u00E9'>\u4E2D</r>";
  const std::u16string path16 =
      Write("utf16.xml", std::string(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2));
  const std::wstring wide16(path16.begin(), path16.end());
  EXPECT_TRUE(tXMLFileHasNoDocumentType(wide16));
  EXPECT_FALSE(tXMLFileHasNoDocumentType(L"/nonexistent/file.xml"));
  tsRun direct;
  direct.reader->parse((const XMLCh*)path16.c_str());
  tsRun chosen;
  chosen.reader.ChooseScannerFor(wide16);
  chosen.reader->parse((const XMLCh*)path16.c_str());
  EXPECT_EQ(direct.log.log, chosen.log.log);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The resolver's question left out of a log, and the position of the
// DTD's events: what a DOCTYPE skipped unread differs in from one read.
std::string WithoutDTDReading(const std::string& log) {
  return EachLine(log, [](std::string line) {
    if (line.rfind("resolve", 0) == 0) return std::string();
    for (const char* event : {"startDTD", "endDTD", "startEntity[[dtd]]", "endEntity[[dtd]]"})
      if (line.rfind(event, 0) == 0) return line.substr(0, line.find(" @")) + "\n";
    return line;
  });
}

// A DOCTYPE that is an external identifier alone, naming a DTD the
// resolver reads as empty, declares nothing: such a file is read by the
// scanner of well-formedness, which skips it, and gets the events the
// default scanner gives for it (startDTD, the empty DTD's entity, endDTD;
// startDTD alone where external DTDs are not loaded) in their place among
// the prolog's comments and instructions, directly and on two threads.
// Whatever may declare something stays with the default scanner: an
// internal subset (its entities and default attributes), a DTD at hand,
// a reference to an entity that is not predefined (an error only where
// nothing is declared), a DOCTYPE of another shape.
TEST_F(SAXPipelineTest, ADoctypeOfADTDNotAtHandIsSkippedWithItsEvents) {
  testsupport::WriteFile(dir.file("here.dtd"), "<!ENTITY e 'from the DTD'><!ATTLIST r d CDATA 'dflt'>");
  const auto absent = [this](const std::wstring& systemId) {
    return !Exists(dir.file(std::string(systemId.begin(), systemId.end())));
  };
  // Reads what is at hand, else an empty text, as the importers' resolver.
  struct tsResolver : EntityResolver {
    tcLogHandler* log = nullptr;
    std::string folder;
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
      log->Note("resolve" + tcLogHandler::T(systemId));
      const std::string path = folder + "/" + Utf16ToLog(systemId);
      if (Exists(path)) {
        const std::u16string p(path.begin(), path.end());
        return new LocalFileInputSource((const XMLCh*)p.c_str());
      }
      static const XMLByte kEmpty[] = {0};
      return new MemBufInputSource(kEmpty, 0, (const XMLCh*)u"empty", false);
    }
  };
  const std::string text = "<martif type='TBX' xml:lang='en'><text><body><termEntry id='c1'><langSet xml:lang='de'>"
                           "<tig><term>a &amp; b &#xE9; &lt;&gt;&quot;&apos;</term></tig></langSet></termEntry>"
                           "</body></text></martif>\n";
  const struct {
    const char* name;
    std::string xml;
    bool wellFormedness;
    bool unreadDTDAtHand = false;
  } cases[] = {
      {"SYSTEM after the declaration",
       "<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">\n" + text, true},
      {"PUBLIC between comments and instructions",
       "<?xml version='1.0'?>\n<!-- one -->\n<?app x?>\n<!DOCTYPE martif PUBLIC \"ISO 12200:1999A//DTD MARTIF core "
       "(DXFcdV04)//EN\" 'TBXcdv04.dtd' >\n<!-- after -->\n<?app y?>\n" + text,
       true},
      {"no declaration, a comment before", "<!-- c --><!DOCTYPE martif SYSTEM 'x.dtd'>" + text, true},
      {"a reference to an entity the DTD would declare",
       "<!DOCTYPE martif SYSTEM 'x.dtd'>\n<martif><p>&nbsp;</p></martif>", false},
      {"such a reference in an attribute", "<!DOCTYPE martif SYSTEM 'x.dtd'>\n<martif a='&e;'/>", false},
      {"an internal subset of an entity and a default",
       "<!DOCTYPE r SYSTEM 'x.dtd' [<!ENTITY e 'ent'><!ATTLIST r d CDATA 'dflt'>]>\n<r>&e;</r>", false},
      {"a DTD at hand of an entity and a default", "<!DOCTYPE r SYSTEM 'here.dtd'>\n<r>&e;</r>", false},
      // Read only where external DTDs are loaded.
      {"a DTD at hand, no reference", "<!DOCTYPE r SYSTEM 'here.dtd'>\n<r/>", false, true},
      {"no external identifier", "<!DOCTYPE r>\n<r/>", false},
      {"a system literal with a bracket", "<!DOCTYPE r SYSTEM 'a>b.dtd'>\n<r/>", false},
      {"a lower-case keyword", "<!DOCTYPE r system 'x.dtd'>\n<r/>", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Write("doctype" + std::to_string(n++) + ".xml", c.xml);
    const std::wstring wide(path.begin(), path.end());
    tsXMLExternalDocumentType doctype;
    EXPECT_EQ(c.wellFormedness, tXMLFileSuitsWellFormednessScanner(wide, &doctype) && absent(doctype.systemId));
    EXPECT_FALSE(tXMLFileSuitsWellFormednessScanner(wide));
    for (bool loads : {true, false}) {
      SCOPED_TRACE(loads ? "external DTDs loaded" : "external DTDs not loaded");
      const bool wellFormedness = c.wellFormedness || (!loads && c.unreadDTDAtHand);
      const auto run = [&](bool choose, bool piped) {
        tsRun r;
        tsResolver resolver;
        resolver.log = &r.log;
        resolver.folder = dir.path();
        r.reader->setEntityResolver(&resolver);
        r.reader->setFeature(XMLUni::fgXercesLoadExternalDTD, loads);
        if (choose) r.reader.ChooseScannerFor(wide, absent);
        const XMLCh* name = (const XMLCh*)r.reader->getProperty(XMLUni::fgXercesScannerName);
        EXPECT_TRUE(XMLString::equals(name, choose && wellFormedness ? XMLUni::fgWFXMLScanner : XMLUni::fgIGXMLScanner));
        if (piped)
          tParseInPipeline(r.reader.Get(), (const XMLCh*)path.c_str());
        else
          r.reader->parse((const XMLCh*)path.c_str());
        return r.log.log;
      };
      const std::string direct = run(false, false);
      if (c.wellFormedness) EXPECT_NE(std::string::npos, direct.find("startDTD[martif]")) << direct;
      for (bool piped : {false, true}) {
        const std::string chosen = run(true, piped);
        if (wellFormedness)
          EXPECT_EQ(WithoutDTDReading(direct), WithoutDTDReading(chosen));
        else
          EXPECT_EQ(direct, chosen);
      }
      if (std::string(c.name).find("DTD at hand of") != std::string::npos && loads) {
        EXPECT_NE(std::string::npos, direct.find("from the DTD")) << direct;
        EXPECT_NE(std::string::npos, direct.find("[dflt]")) << direct;
      }
      if (std::string(c.name).find("internal subset") != std::string::npos)
        EXPECT_NE(std::string::npos, direct.find("[dflt]")) << direct;
    }
  }
}

// The look for a crowded start tag counts "=" up to the count it is given:
// a count of none or less finds no crowded tag, in a file with "=" or
// without any, in one or two byte code units; a count of one finds the
// tag of one attribute and not a file without "=".
TEST_F(SAXPipelineTest, ACountOfNoAttributesFindsNoCrowdedStartTag) {
  const auto utf16 = [](const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  const struct {
    const char* name;
    std::string xml;
    int attributes;
    bool crowded;
  } cases[] = {
      {"no \"=\", a count of 0", "<r><w/></r>", 0, false},
      {"no \"=\", a count of -1", "<r><w/></r>", -1, false},
      {"a tag of two, a count of 0", "<r><u a='1' b='2'/></r>", 0, false},
      {"a tag of two, the smallest count", "<r><u a='1' b='2'/></r>", std::numeric_limits<int>::min(), false},
      {"UTF-16, a tag of two, a count of 0", utf16("<r><u a='1' b='2'/></r>"), 0, false},
      {"no \"=\", a count of 1", "<r><w/></r>", 1, false},
      {"a tag of one, a count of 1", "<r><u a='1'/></r>", 1, true},
      {"a tag of one, a count of 2", "<r><u a='1'/></r>", 2, false},
      {"UTF-16, a tag of one, a count of 1", utf16("<r><u a='1'/></r>"), 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Write("count.xml", c.xml);
    const std::wstring wide(path.begin(), path.end());
    tsXMLFileForm form;
    ASSERT_TRUE(tReadXMLFileForm(wide, form));
    EXPECT_EQ(c.crowded, tXMLFileHasCrowdedStartTag(wide, form, c.attributes));
  }
}

// A large file is looked through in parts on the processors: a start tag
// of many attributes across the bound of two parts is found as one, and
// one of fewer is not, nor is it with the "=" of the text before it; a
// reference across the bound is read whole. The tags and references stand
// across the middle of a file large enough for two parts.
TEST_F(SAXPipelineTest, AStartTagOfManyAttributesIsFoundAcrossThePartsOfALargeFile) {
  const auto tag = [](int attributes) {
    std::string t = "<u";
    for (int i = 0; i < attributes; ++i) t += " a" + std::to_string(i) + "='v'";
    return t + "/>";
  };
  const size_t size = 40u << 20;
  const struct {
    const char* name;
    int attributes;
    int textEquals;  // "=" in the text just before the tag
    bool wellFormedness;
  } cases[] = {
      {"as many across the middle", kXMLCrowdedStartTag, 0, false},
      {"one fewer across the middle", kXMLCrowdedStartTag - 1, 0, true},
      {"one fewer after as many in text", kXMLCrowdedStartTag - 1, kXMLCrowdedStartTag - 1, true},
      {"twice as many across the middle", 2 * kXMLCrowdedStartTag, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string t = std::string(static_cast<size_t>(c.textEquals), '=') + tag(c.attributes);
    const std::string head = "<r>", tail = "</r>";
    // The tag's attributes half on either side of the middle.
    const size_t at = size / 2 - t.size() / 2;
    std::string xml = head + std::string(at - head.size(), ' ') + t;
    xml += std::string(size - xml.size() - tail.size(), ' ') + tail;
    ASSERT_EQ(xml.size(), size);
    const std::u16string path = Write("crowded-large.xml", xml);
    const std::wstring wide(path.begin(), path.end());
    EXPECT_EQ(c.wellFormedness, tXMLFileSuitsWellFormednessScanner(wide));
  }
  // Beside a DOCTYPE that names a DTD alone, a predefined reference across
  // the bound is read whole and one to an entity by name is found.
  const struct {
    const char* name;
    std::string reference;
    bool wellFormedness;
  } references[] = {
      {"&amp; across the middle", "&amp;", true},
      {"&quot; across the middle", "&quot;", true},
      {"&nbsp; across the middle", "&nbsp;", false},
  };
  for (const auto& c : references) {
    SCOPED_TRACE(c.name);
    const std::string head = "<!DOCTYPE r SYSTEM 'absent.dtd'>\n<r>", tail = "</r>";
    for (size_t cut : {size_t{1}, c.reference.size() - 1}) {
      std::string xml = head + std::string(size / 2 - cut - head.size(), ' ') + c.reference;
      xml += std::string(size - xml.size() - tail.size(), ' ') + tail;
      const std::u16string path = Write("reference-large.xml", xml);
      const std::wstring wide(path.begin(), path.end());
      tsXMLExternalDocumentType doctype;
      EXPECT_EQ(c.wellFormedness, tXMLFileSuitsWellFormednessScanner(wide, &doctype)) << "cut after " << cut;
    }
  }
}

// The scanner of well-formedness compares each attribute of a start tag
// with every one before it: a file with a start tag of many attributes
// goes to the default scanner, whatever its encoding and wherever the tag
// stands (past the first read of the file, across two reads, amid tags of
// a few); one whose tags have fewer, or whose "=" stand in text, stays with
// the other where the tags are few. A run of "=" between two "<" counts to
// its last one, however long the tags before it were. The events are the
// default scanner's either way.
TEST_F(SAXPipelineTest, AStartTagOfManyAttributesIsReadByTheDefaultScanner) {
  const auto tag = [](int attributes) {
    std::string t = "<u";
    for (int i = 0; i < attributes; ++i) t += " x-a" + std::to_string(i) + "='v'";
    return t + "/>";
  };
  const auto utf16 = [](const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  const std::string pad(1 << 20, ' ');
  const struct {
    const char* name;
    std::string xml;
    bool wellFormedness;
  } cases[] = {
      {"a tag of one attribute fewer", "<r>" + tag(kXMLCrowdedStartTag - 1) + tag(3) + "</r>", true},
      {"a tag of as many attributes", "<r>" + tag(kXMLCrowdedStartTag) + "</r>", false},
      {"a tag of many after a megabyte", "<r>" + pad + tag(2000) + "</r>", false},
      {"a tag of many across two reads", "<r>" + pad.substr(0, (1 << 20) - 2000) + tag(2000) + "</r>", false},
      {"many tags of a few attributes", "<r>" + Repeated(tag(40), 2000) + "</r>", true},
      {"equals signs between tags", "<r>" + Repeated("<w/>a=b ", 3000) + "</r>", true},
      {"a tag of as many amid tags of a few",
       "<r>" + Repeated(tag(3), 700) + tag(kXMLCrowdedStartTag) + Repeated(tag(3), 700) + "</r>", false},
      {"as many equals signs alone between two tags",
       "<r>" + Repeated(tag(3), 300) + "<w/>" + std::string(kXMLCrowdedStartTag, '=') + "<w/></r>", false},
      {"one fewer equals sign alone between two tags",
       "<r>" + Repeated(tag(3), 300) + "<w/>" + std::string(kXMLCrowdedStartTag - 1, '=') + "<w/></r>", true},
      {"a tag of many in UTF-16LE", utf16("<?xml version='1.0' encoding='UTF-16'?><r>" + tag(1500) + "</r>", false),
       false},
      {"a tag of many in UTF-16BE", utf16("<r>" + pad.substr(0, 70001) + tag(1500) + "</r>", true), false},
      {"a tag of a few in UTF-16BE", utf16("<r>" + tag(20) + "</r>", true), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Write("crowded.xml", c.xml);
    const std::wstring wide(path.begin(), path.end());
    EXPECT_TRUE(tXMLFileHasNoDocumentType(wide));
    EXPECT_EQ(c.wellFormedness, tXMLFileSuitsWellFormednessScanner(wide));
    tsRun direct;
    direct.reader->parse((const XMLCh*)path.c_str());
    tsRun chosen;
    chosen.reader.ChooseScannerFor(wide);
    const XMLCh* name = (const XMLCh*)chosen.reader->getProperty(XMLUni::fgXercesScannerName);
    EXPECT_TRUE(XMLString::equals(name, c.wellFormedness ? XMLUni::fgWFXMLScanner : XMLUni::fgIGXMLScanner));
    chosen.reader->parse((const XMLCh*)path.c_str());
    EXPECT_EQ(direct.log.log, chosen.log.log);
  }
}
}  // namespace
