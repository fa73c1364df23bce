#include "import/SAXPipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/internal/ReaderMgr.hpp>
#include <xercesc/sax/DTDHandler.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/ContentHandler.hpp>
#include <xercesc/sax2/DeclHandler.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/LexicalHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

XERCES_CPP_NAMESPACE_USE

namespace {

constexpr uint32_t kNoText = std::numeric_limits<uint32_t>::max();  // a null pointer

enum class tEvent : uint8_t {
  SetLocator,
  LocatorIds,
  StartDocument,
  EndDocument,
  StartElement,
  EndElement,
  Characters,
  IgnorableWhitespace,
  ProcessingInstruction,
  StartPrefixMapping,
  EndPrefixMapping,
  SkippedEntity,
  Warning,
  Error,
  FatalError,
  ResetErrors,
  NotationDecl,
  UnparsedEntityDecl,
  ResetDocType,
  Comment,
  StartCDATA,
  EndCDATA,
  StartDTD,
  EndDTD,
  StartEntity,
  EndEntity,
  ElementDecl,
  AttributeDecl,
  InternalEntityDecl,
  ExternalEntityDecl,
  Resolve,  // the worker waits for the resolver's answer
  End,      // the parse returned (or threw: the batch's failure)
};

// One event in 28 bytes: the worker writes and the calling thread reads
// every byte of it once, from one core to the other.
struct tsEvent {
  tEvent kind;
  uint32_t count;    // characters: length; start tag: attributes; errors: index
  uint32_t text[3];  // offsets into the batch's text (kNoText: null)
  uint32_t line;     // kFarPosition: line and column are the batch's far[column]
  uint32_t column;
};
constexpr uint32_t kFarPosition = std::numeric_limits<uint32_t>::max();

// A start tag's attribute; also the texts of an event with more than three
// (the attribute and unparsed entity declarations). A batch's records
// follow its events' order.
struct tsAttr {
  uint32_t uri, localName, qName, type, value;
};

// UTF-16 units appended without being set first (a vector would zero
// them on growth).
class tcUnits {
 public:
  size_t size() const { return m_nSize; }
  size_t capacity() const { return m_nCapacity; }
  const XMLCh* data() const { return m_pUnits.get(); }
  void clear() { m_nSize = 0; }
  void reserve(size_t n) {
    if (n <= m_nCapacity) return;
    std::unique_ptr<XMLCh[]> units(new XMLCh[n]);
    if (m_nSize) memcpy(units.get(), m_pUnits.get(), m_nSize * sizeof(XMLCh));
    m_pUnits = std::move(units);
    m_nCapacity = n;
  }
  void release() {
    m_pUnits.reset();
    m_nSize = m_nCapacity = 0;
  }
  // The text and a zero after it; where it starts.
  uint32_t Append(const XMLCh* s, size_t n) {
    if (n >= kNoText - 1 - m_nSize) throw std::length_error("text too long");
    if (m_nSize + n + 1 > m_nCapacity) reserve(std::max(2 * m_nCapacity, m_nSize + n + 1));
    XMLCh* d = m_pUnits.get() + m_nSize;
    memcpy(d, s, n * sizeof(XMLCh));
    d[n] = 0;
    const uint32_t at = (uint32_t)m_nSize;
    m_nSize += n + 1;
    return at;
  }

 private:
  std::unique_ptr<XMLCh[]> m_pUnits;
  size_t m_nSize = 0, m_nCapacity = 0;
};

struct tsBatch {
  std::vector<tsEvent> events;
  tcUnits text;
  std::vector<tsAttr> attrs;
  std::vector<std::pair<XMLFileLoc, XMLFileLoc>> far;  // positions past 32 bits
  std::vector<SAXParseException> errors;
  std::exception_ptr failure;

  void Clear() {
    events.clear();
    text.clear();
    attrs.clear();
    far.clear();
    errors.clear();
    failure = nullptr;
  }
  const XMLCh* Text(uint32_t at) const { return at == kNoText ? nullptr : text.data() + at; }
};

// Thrown through the parser on the worker when the calling thread stopped.
struct tsWorkerStopped {};

// What the two threads share; the mutex guards all but `stopping`.
struct tsShared {
  std::mutex mutex;
  std::condition_variable toWorker;  // a free batch, an answer or the stop
  std::condition_variable toReplay;  // a full batch
  std::vector<tsBatch*> free;
  std::vector<tsBatch*> full;  // in order, oldest first
  bool stop = false;
  std::atomic<bool> stopping{false};
  bool answered = false;
  InputSource* answer = nullptr;
  std::exception_ptr answerFailure;
};

// The worker's handlers: each event becomes a record of the current batch.
class tcRecorder : public DefaultHandler {
 public:
  // announcedEntities: every external entity goes through resolveEntity.
  tcRecorder(tsShared& shared, const tsSAXPipelineOptions& options, bool announcedEntities)
      : m_Shared(shared), m_Options(options), m_bAlwaysWatchIds(!announcedEntities) {}

  uint64_t Recorded() const { return m_nRecorded; }
  uint64_t Batches() const { return m_nBatches; }

  // After the parse: the last batch, ending with End (and the failure).
  // Allocates nothing: the batch's records and the queue have room.
  void Finish(std::exception_ptr failure) {
    m_pLocator = nullptr;  // the parse is over
    m_pReaderMgr = nullptr;
    try {
      Add(tEvent::End);
      --m_nRecorded;  // counted are the events a handler gets
      m_pBatch->failure = failure;
      HandOver();
    } catch (const tsWorkerStopped&) {
    }
  }

  // ContentHandler.
  void setDocumentLocator(const Locator* const locator) override {
    m_pLocator = locator;
    // The parser's own locator gives line and column in one call.
    m_pReaderMgr = dynamic_cast<const ReaderMgr*>(locator);
    Add(tEvent::SetLocator);
    Done();
  }
  void startDocument() override { Simple(tEvent::StartDocument); }
  void endDocument() override { Simple(tEvent::EndDocument); }
  void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                    const Attributes& attrs) override {
    tsEvent& e = Add(tEvent::StartElement);
    e.text[0] = Name(uri);
    e.text[1] = Name(localname);
    e.text[2] = qname == localname ? e.text[1] : Name(qname);
    const XMLSize_t n = attrs.getLength();
    e.count = (uint32_t)n;
    for (XMLSize_t i = 0; i < n; ++i) {
      tsAttr a;
      a.uri = Name(attrs.getURI(i));
      const XMLCh* local = attrs.getLocalName(i);
      const XMLCh* qualified = attrs.getQName(i);
      a.localName = Name(local);
      a.qName = qualified == local ? a.localName : Name(qualified);
      a.type = Name(attrs.getType(i));
      a.value = Text(attrs.getValue(i));
      m_pBatch->attrs.push_back(a);
    }
    Done();
  }
  void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override {
    tsEvent& e = Add(tEvent::EndElement);
    e.text[0] = Name(uri);
    e.text[1] = Name(localname);
    e.text[2] = qname == localname ? e.text[1] : Name(qname);
    Done();
  }
  void characters(const XMLCh* const chars, const XMLSize_t length) override { Run(tEvent::Characters, chars, length); }
  void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override {
    Run(tEvent::IgnorableWhitespace, chars, length);
  }
  void processingInstruction(const XMLCh* const target, const XMLCh* const data) override {
    Texts(tEvent::ProcessingInstruction, {target, data});
  }
  void startPrefixMapping(const XMLCh* const prefix, const XMLCh* const uri) override {
    Texts(tEvent::StartPrefixMapping, {prefix, uri});
  }
  void endPrefixMapping(const XMLCh* const prefix) override { Texts(tEvent::EndPrefixMapping, {prefix}); }
  void skippedEntity(const XMLCh* const name) override { Texts(tEvent::SkippedEntity, {name}); }

  // ErrorHandler: the report is copied into the process's memory (the
  // parser's own is not to be touched from the other thread).
  void warning(const SAXParseException& exc) override { Report(tEvent::Warning, exc); }
  void error(const SAXParseException& exc) override { Report(tEvent::Error, exc); }
  void fatalError(const SAXParseException& exc) override { Report(tEvent::FatalError, exc); }
  void resetErrors() override { Simple(tEvent::ResetErrors); }

  // DTDHandler.
  void notationDecl(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId) override {
    Texts(tEvent::NotationDecl, {name, publicId, systemId});
  }
  void unparsedEntityDecl(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId,
                          const XMLCh* const notationName) override {
    Texts(tEvent::UnparsedEntityDecl, {name, publicId, systemId, notationName});
  }
  void resetDocType() override { Simple(tEvent::ResetDocType); }

  // LexicalHandler.
  void comment(const XMLCh* const chars, const XMLSize_t length) override { Run(tEvent::Comment, chars, length); }
  void startCDATA() override { Simple(tEvent::StartCDATA); }
  void endCDATA() override { Simple(tEvent::EndCDATA); }
  void startDTD(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId) override {
    Texts(tEvent::StartDTD, {name, publicId, systemId});
  }
  void endDTD() override { Simple(tEvent::EndDTD); }
  void startEntity(const XMLCh* const name) override { Texts(tEvent::StartEntity, {name}); }
  void endEntity(const XMLCh* const name) override { Texts(tEvent::EndEntity, {name}); }

  // DeclHandler.
  void elementDecl(const XMLCh* const name, const XMLCh* const model) override {
    Texts(tEvent::ElementDecl, {name, model});
  }
  void attributeDecl(const XMLCh* const eName, const XMLCh* const aName, const XMLCh* const type,
                     const XMLCh* const mode, const XMLCh* const value) override {
    Texts(tEvent::AttributeDecl, {eName, aName, type, mode, value});
  }
  void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override {
    Texts(tEvent::InternalEntityDecl, {name, value});
  }
  void externalEntityDecl(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId) override {
    Texts(tEvent::ExternalEntityDecl, {name, publicId, systemId});
  }

  // EntityResolver: answered on the calling thread.
  InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override {
    Texts(tEvent::Resolve, {publicId, systemId});
    HandOver();
    std::unique_lock<std::mutex> lock(m_Shared.mutex);
    m_Shared.toWorker.wait(lock, [&] { return m_Shared.stop || m_Shared.answered; });
    InputSource* answer = m_Shared.answer;
    std::exception_ptr failure = m_Shared.answerFailure;
    const bool answered = m_Shared.answered;
    m_Shared.answered = false;
    m_Shared.answer = nullptr;
    m_Shared.answerFailure = nullptr;
    if (m_Shared.stop) {
      delete answer;
      throw tsWorkerStopped();
    }
    lock.unlock();
    m_bWatchIds = true;
    if (answered && failure) std::rethrow_exception(failure);
    return answer;
  }

 private:
  // A new record in the current batch (taking a free batch when there is
  // none), with the locator's position now.
  tsEvent& Add(tEvent kind) {
    if (m_Shared.stopping.load(std::memory_order_relaxed)) throw tsWorkerStopped();
    if (!m_pBatch) Take();
    if (m_pLocator && m_bWatchIds) {
      // Until the parse is back in the document after an entity was
      // resolved, each event asks the locator which entity it is in.
      const XMLCh* id = m_pLocator->getSystemId();
      if (!m_pDocumentId && id) m_pDocumentId = id;
      if (id == m_pDocumentId && !m_bAlwaysWatchIds) m_bWatchIds = false;
      if (id != m_pSystemId) {
        // Another entity: the locator's identifiers are recorded once.
        m_pSystemId = id;
        tsEvent ids = {};
        ids.kind = tEvent::LocatorIds;
        ids.text[0] = Text(m_pLocator->getPublicId());
        ids.text[1] = Text(id);
        ids.text[2] = kNoText;
        m_pBatch->events.push_back(ids);
        ++m_nRecorded;
      }
    }
    tsEvent e;
    e.kind = kind;
    e.count = 0;
    std::fill(std::begin(e.text), std::end(e.text), kNoText);
    XMLFileLoc line = 0, column = 0;
    if (m_pReaderMgr) {
      ReaderMgr::LastExtEntityInfo where;
      m_pReaderMgr->getLastExtEntityInfo(where);
      line = where.lineNumber;
      column = where.colNumber;
    } else if (m_pLocator) {
      line = m_pLocator->getLineNumber();
      column = m_pLocator->getColumnNumber();
    }
    if (line < kFarPosition && column < kFarPosition) {
      e.line = (uint32_t)line;
      e.column = (uint32_t)column;
    } else {
      e.line = kFarPosition;
      e.column = (uint32_t)m_pBatch->far.size();
      m_pBatch->far.emplace_back(line, column);
    }
    m_pBatch->events.push_back(e);
    ++m_nRecorded;
    return m_pBatch->events.back();
  }
  // After an event: a full batch is handed over.
  void Done() {
    if (m_pBatch->text.size() >= m_nUnitLimit || m_pBatch->events.size() >= m_nEventLimit) HandOver();
  }
  void Simple(tEvent kind) {
    Add(kind);
    Done();
  }
  void Texts(tEvent kind, std::initializer_list<const XMLCh*> texts) {
    tsEvent& e = Add(kind);
    uint32_t at[5] = {kNoText, kNoText, kNoText, kNoText, kNoText};
    size_t i = 0;
    for (const XMLCh* t : texts) at[i++] = Text(t);
    if (texts.size() <= 3)
      std::copy(at, at + 3, e.text);
    else
      m_pBatch->attrs.push_back(tsAttr{at[0], at[1], at[2], at[3], at[4]});
    Done();
  }
  void Run(tEvent kind, const XMLCh* chars, XMLSize_t length) {
    tsEvent& e = Add(kind);
    e.text[0] = Text(chars, length);
    e.count = (uint32_t)length;
    Done();
  }
  void Report(tEvent kind, const SAXParseException& exc) {
    tsEvent& e = Add(kind);
    e.count = (uint32_t)m_pBatch->errors.size();
    m_pBatch->errors.emplace_back(exc.getMessage(), exc.getPublicId(), exc.getSystemId(), exc.getLineNumber(),
                                  exc.getColumnNumber(), XMLPlatformUtils::fgMemoryManager);
    Done();
  }

  uint32_t Text(const XMLCh* s) { return s ? m_pBatch->text.Append(s, XMLString::stringLen(s)) : kNoText; }
  uint32_t Text(const XMLCh* s, XMLSize_t length) { return s ? m_pBatch->text.Append(s, length) : kNoText; }
  // Names, namespaces and attribute types come again and again from the
  // parser's pools: one copy a batch serves every event that has the same
  // pointer to the same text.
  uint32_t Name(const XMLCh* s) {
    if (!s) return kNoText;
    if (!*s) {
      // No namespace: one empty text a batch.
      if (m_nEmptyAt == kNoText) m_nEmptyAt = Text(s, 0);
      return m_nEmptyAt;
    }
    tsNameSlot& slot = m_Names[((uintptr_t)s >> 3) % kNameSlots];
    if (slot.name == s && XMLString::equals(s, m_pBatch->text.data() + slot.at)) return slot.at;
    slot.name = s;
    slot.at = Text(s);
    return slot.at;
  }

  void Take() {
    std::unique_lock<std::mutex> lock(m_Shared.mutex);
    m_Shared.toWorker.wait(lock, [&] { return m_Shared.stop || !m_Shared.free.empty(); });
    if (m_Shared.stop) throw tsWorkerStopped();
    m_pBatch = m_Shared.free.back();
    m_Shared.free.pop_back();
    lock.unlock();
    m_pBatch->Clear();
    // A batch that once took a huge text gives that memory back.
    if (m_pBatch->text.capacity() > 8 * m_Options.batchUnits) m_pBatch->text.release();
    for (tsNameSlot& slot : m_Names) slot.name = nullptr;
    m_nEmptyAt = kNoText;
  }
  void HandOver() {
    if (!m_pBatch) return;
    {
      std::lock_guard<std::mutex> lock(m_Shared.mutex);
      m_Shared.full.push_back(m_pBatch);
    }
    m_Shared.toReplay.notify_one();
    m_pBatch = nullptr;
    ++m_nBatches;
    m_nUnitLimit = std::min(2 * m_nUnitLimit, m_Options.batchUnits);
    m_nEventLimit = std::min(2 * m_nEventLimit, m_Options.batchEvents);
  }

  tsShared& m_Shared;
  const tsSAXPipelineOptions& m_Options;
  tsBatch* m_pBatch = nullptr;
  // The first batches are small, so the replay starts soon; the limits
  // double up to the options' with each batch.
  size_t m_nUnitLimit = std::max<size_t>(m_Options.batchUnits / 64, 1);
  size_t m_nEventLimit = std::max<size_t>(m_Options.batchEvents / 64, 1);
  const Locator* m_pLocator = nullptr;
  const ReaderMgr* m_pReaderMgr = nullptr;  // the same locator, when it is the parser's
  const XMLCh* m_pSystemId = nullptr;
  const XMLCh* m_pDocumentId = nullptr;
  bool m_bWatchIds = true;
  bool m_bAlwaysWatchIds = false;  // entities may be entered unannounced
  struct tsNameSlot {
    const XMLCh* name = nullptr;
    uint32_t at = 0;
  };
  static constexpr size_t kNameSlots = 64;
  tsNameSlot m_Names[kNameSlots];
  uint32_t m_nEmptyAt = kNoText;  // the batch's empty text
  uint64_t m_nRecorded = 0;
  uint64_t m_nBatches = 0;
};

// The locator the handlers see while events are replayed.
class tcReplayLocator : public Locator {
 public:
  const XMLCh* getPublicId() const override { return m_bPublicId ? (const XMLCh*)m_sPublicId.c_str() : nullptr; }
  const XMLCh* getSystemId() const override { return m_bSystemId ? (const XMLCh*)m_sSystemId.c_str() : nullptr; }
  XMLFileLoc getLineNumber() const override { return m_nLine; }
  XMLFileLoc getColumnNumber() const override { return m_nColumn; }

  void SetIds(const XMLCh* publicId, const XMLCh* systemId) {
    Keep(m_sPublicId, m_bPublicId, publicId);
    Keep(m_sSystemId, m_bSystemId, systemId);
  }
  void SetPosition(XMLFileLoc line, XMLFileLoc column) {
    m_nLine = line;
    m_nColumn = column;
  }

 private:
  static void Keep(std::u16string& s, bool& set, const XMLCh* text) {
    set = text != nullptr;
    if (set && (s.size() != XMLString::stringLen(text) || s.compare((const char16_t*)text) != 0))
      s.assign((const char16_t*)text);
  }
  std::u16string m_sPublicId, m_sSystemId;
  bool m_bPublicId = false, m_bSystemId = false;
  XMLFileLoc m_nLine = 0, m_nColumn = 0;
};

// A start tag's attributes as recorded.
class tcReplayAttributes : public Attributes {
 public:
  void Set(const tsBatch* batch, const tsAttr* attrs, XMLSize_t count) {
    m_pBatch = batch;
    m_pAttrs = attrs;
    m_nCount = count;
  }

  XMLSize_t getLength() const override { return m_nCount; }
  const XMLCh* getURI(const XMLSize_t index) const override { return Field(index, &tsAttr::uri); }
  const XMLCh* getLocalName(const XMLSize_t index) const override { return Field(index, &tsAttr::localName); }
  const XMLCh* getQName(const XMLSize_t index) const override { return Field(index, &tsAttr::qName); }
  const XMLCh* getType(const XMLSize_t index) const override { return Field(index, &tsAttr::type); }
  const XMLCh* getValue(const XMLSize_t index) const override { return Field(index, &tsAttr::value); }

  bool getIndex(const XMLCh* const uri, const XMLCh* const localPart, XMLSize_t& index) const override {
    for (XMLSize_t i = 0; i < m_nCount; ++i)
      if (XMLString::equals(getURI(i), uri) && XMLString::equals(getLocalName(i), localPart)) {
        index = i;
        return true;
      }
    return false;
  }
  int getIndex(const XMLCh* const uri, const XMLCh* const localPart) const override {
    XMLSize_t i;
    return getIndex(uri, localPart, i) ? (int)i : -1;
  }
  bool getIndex(const XMLCh* const qName, XMLSize_t& index) const override {
    for (XMLSize_t i = 0; i < m_nCount; ++i)
      if (XMLString::equals(getQName(i), qName)) {
        index = i;
        return true;
      }
    return false;
  }
  int getIndex(const XMLCh* const qName) const override {
    XMLSize_t i;
    return getIndex(qName, i) ? (int)i : -1;
  }
  const XMLCh* getType(const XMLCh* const uri, const XMLCh* const localPart) const override {
    XMLSize_t i;
    return getIndex(uri, localPart, i) ? getType(i) : nullptr;
  }
  const XMLCh* getType(const XMLCh* const qName) const override {
    XMLSize_t i;
    return getIndex(qName, i) ? getType(i) : nullptr;
  }
  const XMLCh* getValue(const XMLCh* const uri, const XMLCh* const localPart) const override {
    XMLSize_t i;
    return getIndex(uri, localPart, i) ? getValue(i) : nullptr;
  }
  const XMLCh* getValue(const XMLCh* const qName) const override {
    XMLSize_t i;
    return getIndex(qName, i) ? getValue(i) : nullptr;
  }

 private:
  const XMLCh* Field(XMLSize_t index, uint32_t tsAttr::*field) const {
    return index < m_nCount ? m_pBatch->Text(m_pAttrs[index].*field) : nullptr;
  }
  const tsBatch* m_pBatch = nullptr;
  const tsAttr* m_pAttrs = nullptr;
  XMLSize_t m_nCount = 0;
};

// The handlers the reader had, and putting them back.
struct tsHandlers {
  explicit tsHandlers(SAX2XMLReader* reader)
      : reader(reader),
        content(reader->getContentHandler()),
        error(reader->getErrorHandler()),
        lexical(reader->getLexicalHandler()),
        decl(reader->getDeclarationHandler()),
        dtd(reader->getDTDHandler()),
        resolver(reader->getEntityResolver()) {}
  // Only the handlers the reader has are replaced: the parser works the
  // same with the recorder in their place.
  void Install(DefaultHandler* recorder) const {
    if (content) reader->setContentHandler(recorder);
    if (error) reader->setErrorHandler(recorder);
    if (lexical) reader->setLexicalHandler(recorder);
    if (decl) reader->setDeclarationHandler(recorder);
    if (dtd) reader->setDTDHandler(recorder);
    if (resolver) reader->setEntityResolver(recorder);
  }
  void Restore() const {
    if (content) reader->setContentHandler(content);
    if (error) reader->setErrorHandler(error);
    if (lexical) reader->setLexicalHandler(lexical);
    if (decl) reader->setDeclarationHandler(decl);
    if (dtd) reader->setDTDHandler(dtd);
    if (resolver) reader->setEntityResolver(resolver);
  }
  SAX2XMLReader* reader;
  ContentHandler* content;
  ErrorHandler* error;
  LexicalHandler* lexical;
  DeclHandler* decl;
  DTDHandler* dtd;
  EntityResolver* resolver;
};

// The calling thread's side: one event into the reader's handlers.
class tcReplayer {
 public:
  tcReplayer(const tsHandlers& handlers, tsShared& shared) : m_H(handlers), m_Shared(shared) {}

  // A new batch: its attribute records are taken from the first on.
  void Begin() { m_nAttr = 0; }

  void Replay(const tsBatch& b, const tsEvent& e) {
    auto t = [&](int i) { return b.Text(e.text[i]); };
    if (e.line != kFarPosition)
      m_Locator.SetPosition(e.line, e.column);
    else
      m_Locator.SetPosition(b.far[e.column].first, b.far[e.column].second);
    switch (e.kind) {
      case tEvent::SetLocator:
        m_H.content->setDocumentLocator(&m_Locator);
        break;
      case tEvent::LocatorIds:
        m_Locator.SetIds(t(0), t(1));
        break;
      case tEvent::StartDocument:
        m_H.content->startDocument();
        break;
      case tEvent::EndDocument:
        m_H.content->endDocument();
        break;
      case tEvent::StartElement:
        m_Attributes.Set(&b, b.attrs.data() + m_nAttr, e.count);
        m_nAttr += e.count;
        m_H.content->startElement(t(0), t(1), t(2), m_Attributes);
        break;
      case tEvent::EndElement:
        m_H.content->endElement(t(0), t(1), t(2));
        break;
      case tEvent::Characters:
        m_H.content->characters(t(0), e.count);
        break;
      case tEvent::IgnorableWhitespace:
        m_H.content->ignorableWhitespace(t(0), e.count);
        break;
      case tEvent::ProcessingInstruction:
        m_H.content->processingInstruction(t(0), t(1));
        break;
      case tEvent::StartPrefixMapping:
        m_H.content->startPrefixMapping(t(0), t(1));
        break;
      case tEvent::EndPrefixMapping:
        m_H.content->endPrefixMapping(t(0));
        break;
      case tEvent::SkippedEntity:
        m_H.content->skippedEntity(t(0));
        break;
      case tEvent::Warning:
        m_H.error->warning(b.errors[e.count]);
        break;
      case tEvent::Error:
        m_H.error->error(b.errors[e.count]);
        break;
      case tEvent::FatalError:
        m_H.error->fatalError(b.errors[e.count]);
        break;
      case tEvent::ResetErrors:
        m_H.error->resetErrors();
        break;
      case tEvent::NotationDecl:
        m_H.dtd->notationDecl(t(0), t(1), t(2));
        break;
      case tEvent::UnparsedEntityDecl: {
        const tsAttr& w = b.attrs[m_nAttr++];
        m_H.dtd->unparsedEntityDecl(b.Text(w.uri), b.Text(w.localName), b.Text(w.qName), b.Text(w.type));
        break;
      }
      case tEvent::ResetDocType:
        m_H.dtd->resetDocType();
        break;
      case tEvent::Comment:
        m_H.lexical->comment(t(0), e.count);
        break;
      case tEvent::StartCDATA:
        m_H.lexical->startCDATA();
        break;
      case tEvent::EndCDATA:
        m_H.lexical->endCDATA();
        break;
      case tEvent::StartDTD:
        m_H.lexical->startDTD(t(0), t(1), t(2));
        break;
      case tEvent::EndDTD:
        m_H.lexical->endDTD();
        break;
      case tEvent::StartEntity:
        m_H.lexical->startEntity(t(0));
        break;
      case tEvent::EndEntity:
        m_H.lexical->endEntity(t(0));
        break;
      case tEvent::ElementDecl:
        m_H.decl->elementDecl(t(0), t(1));
        break;
      case tEvent::AttributeDecl: {
        const tsAttr& w = b.attrs[m_nAttr++];
        m_H.decl->attributeDecl(b.Text(w.uri), b.Text(w.localName), b.Text(w.qName), b.Text(w.type),
                                b.Text(w.value));
        break;
      }
      case tEvent::InternalEntityDecl:
        m_H.decl->internalEntityDecl(t(0), t(1));
        break;
      case tEvent::ExternalEntityDecl:
        m_H.decl->externalEntityDecl(t(0), t(1), t(2));
        break;
      case tEvent::Resolve: {
        InputSource* answer = nullptr;
        std::exception_ptr failure;
        try {
          answer = m_H.resolver->resolveEntity(t(0), t(1));
        } catch (...) {
          failure = std::current_exception();
        }
        {
          std::lock_guard<std::mutex> lock(m_Shared.mutex);
          m_Shared.answered = true;
          m_Shared.answer = answer;
          m_Shared.answerFailure = failure;
        }
        m_Shared.toWorker.notify_all();
        break;
      }
      case tEvent::End:
        break;
    }
  }

 private:
  const tsHandlers& m_H;
  tsShared& m_Shared;
  tcReplayLocator m_Locator;
  tcReplayAttributes m_Attributes;
  size_t m_nAttr = 0;  // the batch's next attribute record
};

// The parse on this thread alone: progressive when it may be stopped.
void ParseHere(SAX2XMLReader* reader, const XMLCh* systemId, const std::function<bool()>& stop) {
  if (!stop) {
    reader->parse(systemId);
    return;
  }
  XMLPScanToken token;
  if (reader->parseFirst(systemId, token)) {
    while (!stop() && reader->parseNext(token)) {
    }
    if (stop()) reader->parseReset(token);
  }
}

}  // namespace

tsSAXPipelineStats tParseInPipeline(SAX2XMLReader* reader, const XMLCh* systemId, const std::function<bool()>& stop,
                                    const tsSAXPipelineOptions& optionsIn) {
  tsSAXPipelineOptions options = optionsIn;
  options.batches = std::max<size_t>(options.batches, 2);
  options.batchUnits = std::max<size_t>(options.batchUnits, 1);
  options.batchEvents = std::max<size_t>(options.batchEvents, 1);

  tsShared shared;
  std::vector<std::unique_ptr<tsBatch>> batches;
  for (size_t i = 0; i < options.batches; ++i) {
    batches.push_back(std::make_unique<tsBatch>());
    batches.back()->events.reserve(options.batchEvents + 2);
    batches.back()->text.reserve(options.batchUnits + 1024);
    shared.free.push_back(batches.back().get());
  }
  // Every batch can be in the queue at once: handing one over never
  // allocates.
  shared.full.reserve(options.batches);

  const tsHandlers handlers(reader);
  tcRecorder recorder(shared, options, handlers.resolver != nullptr);
  tcReplayer replayer(handlers, shared);
  tsSAXPipelineStats stats;

  std::thread worker;
  // Whatever way this returns: the worker is stopped and joined, then the
  // reader gets its handlers back.
  struct tsEnd {
    tsShared& shared;
    std::thread& worker;
    const tsHandlers& handlers;
    // The worker ends at its next event or hand-over.
    void StopWorker() {
      {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.stop = true;
        shared.stopping.store(true, std::memory_order_relaxed);
      }
      shared.toWorker.notify_all();
      if (worker.joinable()) worker.join();
    }
    ~tsEnd() {
      StopWorker();
      handlers.Restore();
    }
  } end{shared, worker, handlers};
  // With the worker joined: what it recorded.
  auto recorded = [&] {
    stats.eventsRecorded = recorder.Recorded();
    stats.batches = recorder.Batches();
    return stats;
  };

  handlers.Install(&recorder);
  try {
    worker = std::thread([&] {
      std::exception_ptr failure;
      try {
        reader->parse(systemId);
      } catch (const tsWorkerStopped&) {
        return;
      } catch (...) {
        failure = std::current_exception();
      }
      recorder.Finish(failure);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the parse runs here.
    handlers.Restore();
    ParseHere(reader, systemId, stop);
    return stats;
  }

  for (;;) {
    tsBatch* batch;
    {
      std::unique_lock<std::mutex> lock(shared.mutex);
      shared.toReplay.wait(lock, [&] { return !shared.full.empty(); });
      batch = shared.full.front();
      shared.full.erase(shared.full.begin());
    }
    replayer.Begin();
    for (const tsEvent& e : batch->events) {
      if (e.kind == tEvent::End) {
        worker.join();
        if (batch->failure) std::rethrow_exception(batch->failure);
        return recorded();
      }
      replayer.Replay(*batch, e);
      ++stats.eventsReplayed;
      if (stop && stop()) {
        end.StopWorker();
        return recorded();
      }
    }
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.free.push_back(batch);
    }
    shared.toWorker.notify_one();
  }
}

void tParseXMLFile(SAX2XMLReader* reader, const XMLCh* systemId, int64_t fileBytes,
                   const std::function<bool()>& stop) {
  if (fileBytes < 0 || fileBytes >= kSAXPipelineMinFileBytes)
    tParseInPipeline(reader, systemId, stop);
  else
    ParseHere(reader, systemId, stop);
}
