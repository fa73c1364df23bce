#include "import/SAXPipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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

// Nanoseconds the workers of this process's parses waited for free batches.
std::atomic<uint64_t> g_nWorkerWaitNanos{0};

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

// One event in 16 bytes: the worker writes and the calling thread reads
// every byte of it once, from one core to the other.
//   - head: the kind in the low byte, a count above it (a start tag's
//     attributes, a run's length; kFarCount: the count is the batch's next
//     far count);
//   - at: a start or end tag's element name (an index into the batch's
//     names), a run's or a single text (an offset into the batch's text),
//     an error's index, or, for an event of two texts or more, its record
//     of texts;
//   - line and column (kFarPosition: both are the batch's far[column]).
struct tsEvent {
  uint32_t head;
  uint32_t at;
  uint32_t line;
  uint32_t column;
  tEvent Kind() const { return (tEvent)(head & 0xFF); }
};
static_assert(sizeof(tsEvent) == 16, "an event record takes 16 bytes");
constexpr uint32_t kFarPosition = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kFarCount = 0xFFFFFF;

// An element's names (namespace, local and qualified name: offsets into
// the batch's text), recorded once a batch for every tag that has them.
struct tsElementName {
  uint32_t uri, localName, qName;
};
// An attribute's names and type, likewise.
struct tsAttrName {
  uint32_t uri, localName, qName, type;
};
// A start tag's attribute: its names and its value. A batch's records
// follow its events' order.
struct tsAttr {
  uint32_t name;   // into the batch's attribute names
  uint32_t value;  // into the batch's text
};
// The texts of an event with two or more (up to the five of an attribute
// declaration).
struct tsTexts {
  uint32_t t[5];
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
  // A zero-ended text with its zero, copied as it is read (one pass, no
  // length measured first); where it starts.
  uint32_t AppendZ(const XMLCh* s) {
    const size_t at = m_nSize;
    size_t i = m_nSize;
    for (;;) {
      XMLCh* d = m_pUnits.get();
      for (const size_t end = m_nCapacity; i < end; ++i) {
        const XMLCh c = *s++;
        d[i] = c;
        if (!c) {
          m_nSize = i + 1;
          return (uint32_t)at;
        }
      }
      // Out of room: what is copied stays, the rest follows.
      if (i >= kNoText - 2) throw std::length_error("text too long");
      m_nSize = i;
      reserve(std::max<size_t>(2 * m_nCapacity, 64));
    }
  }

 private:
  std::unique_ptr<XMLCh[]> m_pUnits;
  size_t m_nSize = 0, m_nCapacity = 0;
};

struct tsBatch {
  std::vector<tsEvent> events;
  tcUnits text;
  std::vector<tsElementName> elements;
  std::vector<tsAttrName> attrNames;
  std::vector<tsAttr> attrs;
  std::vector<tsTexts> texts;
  std::vector<uint64_t> farCounts;                      // counts of kFarCount and more, in order
  std::vector<std::pair<XMLFileLoc, XMLFileLoc>> far;  // positions past 32 bits
  std::vector<SAXParseException> errors;
  std::exception_ptr failure;

  void Clear() {
    events.clear();
    text.clear();
    elements.clear();
    attrNames.clear();
    attrs.clear();
    texts.clear();
    farCounts.clear();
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

// Whether the zero-ended text s is the n units at t (t[n] being zero):
// reads s no further than where it differs.
inline bool SameText(const XMLCh* s, const XMLCh* t, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (s[i] != t[i]) return false;
  return s[n] == 0;
}

// The worker's handlers: each event becomes a record of the current batch.
//
// Names are recorded once a batch. Which of the parser's name pointers
// always point to the same text during a parse decides how a name is known
// again:
//   - a namespace (from the scanner's pool of URIs, which only grows until
//     the next parse), an element's local name (its element declaration's,
//     kept for the parse) and an attribute's type (the parser's constant
//     texts): by the pointer alone;
//   - an element's qualified name with a prefix (the parser may build it in
//     a buffer of its own, reused for the next such name): by the pointer
//     and its text;
//   - an attribute's local and qualified names (the parser reuses its
//     attribute objects and their name buffers from tag to tag): by their
//     text.
class tcRecorder : public DefaultHandler {
 public:
  // announcedEntities: every external entity goes through resolveEntity.
  tcRecorder(tsShared& shared, const tsSAXPipelineOptions& options, bool announcedEntities)
      : m_Shared(shared), m_Options(options), m_bAlwaysWatchIds(!announcedEntities) {}
  // The worker is joined by now (the pipeline's end goes first).
  ~tcRecorder() override { g_nWorkerWaitNanos.fetch_add(m_nWaitNanos, std::memory_order_relaxed); }

  uint64_t Recorded() const { return m_nRecorded; }
  uint64_t Batches() const { return m_nBatches; }
  uint64_t WaitNanos() const { return m_nWaitNanos; }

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
    // The parser's own locator gives line and column without a call.
    m_pReaderMgr = dynamic_cast<const ReaderMgr*>(locator);
    Add(tEvent::SetLocator);
    Done();
  }
  void startDocument() override { Simple(tEvent::StartDocument); }
  void endDocument() override { Simple(tEvent::EndDocument); }
  void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                    const Attributes& attrs) override {
    const XMLSize_t n = attrs.getLength();
    tsEvent& e = Add(tEvent::StartElement, n);
    // The start tag's record counts its attributes: one that fails part way
    // (no memory for a value, a name or a value that can't be read) goes
    // again with what it wrote, so the replay never hands on a start tag
    // with fewer attributes than its count, nor one without its name.
    // Its texts stay: names recorded meanwhile may point into them, and
    // the parse ends there.
    tsBatch& batch = *m_pBatch;
    const size_t event = batch.events.size() - 1, records = batch.attrs.size(),
                 far = batch.farCounts.size() - (n >= kFarCount ? 1 : 0);
    try {
      e.at = ElementName(uri, localname, qname);
      for (XMLSize_t i = 0; i < n; ++i) {
        const uint32_t name = AttrName(attrs.getURI(i), attrs.getLocalName(i), attrs.getQName(i), attrs.getType(i));
        const XMLCh* value = attrs.getValue(i);
        batch.attrs.push_back(tsAttr{name, value ? batch.text.AppendZ(value) : kNoText});
      }
    } catch (...) {
      batch.events.resize(event);
      batch.attrs.resize(records);
      batch.farCounts.resize(far);
      --m_nRecorded;
      throw;
    }
    Done();
  }
  void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override {
    tsEvent& e = Add(tEvent::EndElement);
    e.at = ElementName(uri, localname, qname);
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
  // none), with the locator's position now and the count (attributes,
  // units, texts).
  tsEvent& Add(tEvent kind, uint64_t count = 0) {
    if (m_Shared.stopping.load(std::memory_order_relaxed)) throw tsWorkerStopped();
    if (!m_pBatch) Take();
    if (m_pLocator && m_bWatchIds) WatchIds();
    XMLFileLoc line = 0, column = 0;
    const XMLReader* reader = m_pReaderMgr ? m_pReaderMgr->getCurrentReader() : nullptr;
    if (reader && reader->getSource() == XMLReader::Source_External) {
      // In the document or an external entity: where its reader is, as
      // the parser's locator answers.
      line = reader->getLineNumber();
      column = reader->getColumnNumber();
    } else if (m_pReaderMgr) {
      // Inside an internal entity: the last external entity's position.
      ReaderMgr::LastExtEntityInfo where;
      m_pReaderMgr->getLastExtEntityInfo(where);
      line = where.lineNumber;
      column = where.colNumber;
    } else if (m_pLocator) {
      line = m_pLocator->getLineNumber();
      column = m_pLocator->getColumnNumber();
    }
    uint32_t head = (uint32_t)kind | (uint32_t)count << 8;
    if (count >= kFarCount) {
      head = (uint32_t)kind | kFarCount << 8;
      m_pBatch->farCounts.push_back(count);
    }
    uint32_t atLine = (uint32_t)line, atColumn = (uint32_t)column;
    if (line >= kFarPosition || column >= kFarPosition) {
      atLine = kFarPosition;
      atColumn = (uint32_t)m_pBatch->far.size();
      m_pBatch->far.emplace_back(line, column);
    }
    // Written in place, field by field: made aside and copied in, the
    // record was read back whole from the stack just after its parts were
    // stored there, which the processor can not take from its pending
    // stores (the worker took about 2% longer).
    tsEvent& e = m_pBatch->events.emplace_back();
    e.head = head;
    e.at = kNoText;
    e.line = atLine;
    e.column = atColumn;
    ++m_nRecorded;
    return e;
  }
  // Until the parse is back in the document after an entity was resolved,
  // each event asks the locator which entity it is in.
  void WatchIds() {
    const XMLCh* id = m_pLocator->getSystemId();
    if (!m_pDocumentId && id) m_pDocumentId = id;
    if (id == m_pDocumentId && !m_bAlwaysWatchIds) m_bWatchIds = false;
    if (id != m_pSystemId) {
      // Another entity: the locator's identifiers are recorded once.
      m_pSystemId = id;
      tsEvent ids = {};
      ids.head = (uint32_t)tEvent::LocatorIds;
      ids.at = (uint32_t)m_pBatch->texts.size();
      m_pBatch->texts.push_back(tsTexts{{Text(m_pLocator->getPublicId()), Text(id), kNoText, kNoText, kNoText}});
      m_pBatch->events.push_back(ids);
      ++m_nRecorded;
    }
  }
  // After an event: a full batch is handed over.
  void Done() {
    if (m_pBatch->text.size() >= m_nUnitLimit || m_pBatch->events.size() >= m_nEventLimit) HandOver();
  }
  void Simple(tEvent kind) {
    Add(kind);
    Done();
  }
  // An event of one text keeps it in the record; one of more, a record
  // of texts.
  void Texts(tEvent kind, std::initializer_list<const XMLCh*> texts) {
    tsEvent& e = Add(kind);
    if (texts.size() == 1) {
      e.at = Text(*texts.begin());
    } else {
      tsTexts t = {{kNoText, kNoText, kNoText, kNoText, kNoText}};
      size_t i = 0;
      for (const XMLCh* s : texts) t.t[i++] = Text(s);
      e.at = (uint32_t)m_pBatch->texts.size();
      m_pBatch->texts.push_back(t);
    }
    Done();
  }
  void Run(tEvent kind, const XMLCh* chars, XMLSize_t length) {
    tsEvent& e = Add(kind, length);
    e.at = !chars ? kNoText : kind == tEvent::Comment ? m_pBatch->text.Append(chars, length) : RunText(chars, length);
    Done();
  }
  // The text of a run. The layout between the elements of an indented
  // file (a line break and the next line's spaces or tabs) comes again
  // and again: one copy a batch of each.
  uint32_t RunText(const XMLCh* chars, XMLSize_t length) {
    if (length == 0 || chars[0] != u'\n' || length > kLayoutUnits) return m_pBatch->text.Append(chars, length);
    const XMLCh indent = length > 1 ? chars[1] : u' ';
    if (indent != u' ' && indent != u'\t') return m_pBatch->text.Append(chars, length);
    for (XMLSize_t i = 2; i < length; ++i)
      if (chars[i] != indent) return m_pBatch->text.Append(chars, length);
    uint32_t& at = m_Layout[indent == u'\t'][length - 1];
    if (at == kNoText) at = m_pBatch->text.Append(chars, length);
    return at;
  }
  void Report(tEvent kind, const SAXParseException& exc) {
    tsEvent& e = Add(kind);
    e.at = (uint32_t)m_pBatch->errors.size();
    m_pBatch->errors.emplace_back(exc.getMessage(), exc.getPublicId(), exc.getSystemId(), exc.getLineNumber(),
                                  exc.getColumnNumber(), XMLPlatformUtils::fgMemoryManager);
    Done();
  }

  uint32_t Text(const XMLCh* s) { return s ? m_pBatch->text.AppendZ(s) : kNoText; }

  // A name whose pointer always points to the same text during the parse
  // (see the class): one copy a batch per pointer.
  uint32_t KeptName(const XMLCh* s) {
    if (!s) return kNoText;
    if (!*s) {
      // No namespace: one empty text a batch.
      if (m_nEmptyAt == kNoText) m_nEmptyAt = m_pBatch->text.Append(s, 0);
      return m_nEmptyAt;
    }
    tsKeptSlot& slot = m_Kept[((uintptr_t)s >> 3) % kKeptSlots];
    if (slot.name != s) {
      slot.name = s;
      slot.at = Text(s);
    }
    return slot.at;
  }

  // An element's names: one record a batch, known again by the namespace
  // and local name pointers (and a qualified name with a prefix by its
  // text as well).
  uint32_t ElementName(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) {
    tsElementSlot& slot = m_Elements[((uintptr_t)localname >> 3) % kElementSlots];
    if (slot.local == localname && slot.uri == uri && slot.qname == qname && slot.index != kNoText) {
      if (qname == localname) return slot.index;
      const tsElementName& known = m_pBatch->elements[slot.index];
      if (SameText(qname, m_pBatch->text.data() + known.qName, slot.qnameUnits)) return slot.index;
    }
    tsElementName name;
    name.uri = KeptName(uri);
    name.localName = KeptName(localname);
    name.qName = qname == localname ? name.localName : Text(qname);
    slot.uri = uri;
    slot.local = localname;
    slot.qname = qname;
    slot.qnameUnits = qname && qname != localname ? XMLString::stringLen(qname) : 0;
    slot.index = (uint32_t)m_pBatch->elements.size();
    m_pBatch->elements.push_back(name);
    return slot.index;
  }

  // An attribute's names and type: one record a batch, known again by the
  // namespace and type pointers and the texts of the names.
  uint32_t AttrName(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname, const XMLCh* type) {
    // The local name's (and a different qualified name's) length and hash,
    // read once.
    uint32_t hash = 2166136261u;
    size_t localUnits = 0;
    if (localname)
      for (; localname[localUnits]; ++localUnits) hash = (hash ^ localname[localUnits]) * 16777619u;
    const bool sameQName = qname == localname;
    size_t qUnits = 0;
    if (!sameQName && qname)
      for (; qname[qUnits]; ++qUnits) hash = (hash ^ qname[qUnits]) * 16777619u;
    hash ^= (uint32_t)((uintptr_t)uri >> 3) * 0x9E3779B1u ^ (uint32_t)((uintptr_t)type >> 3);
    const uint32_t qKey = sameQName ? kSameAsLocal : (uint32_t)qUnits;
    const XMLCh* units = m_pBatch->text.data();
    auto record = [&] {
      tsAttrName name;
      name.uri = KeptName(uri);
      name.localName = localname ? m_pBatch->text.Append(localname, localUnits) : kNoText;
      name.qName = sameQName ? name.localName : qname ? m_pBatch->text.Append(qname, qUnits) : kNoText;
      name.type = KeptName(type);
      m_pBatch->attrNames.push_back(name);
      return (uint32_t)m_pBatch->attrNames.size() - 1;
    };
    for (size_t probe = 0, i = hash % kAttrSlots; probe < kAttrSlots; ++probe, i = (i + 1) % kAttrSlots) {
      tsAttrSlot& slot = m_Attrs[i];
      if (slot.index == kNoText) {
        // Not recorded in this batch yet.
        slot.hash = hash;
        slot.uri = uri;
        slot.type = type;
        slot.localUnits = (uint32_t)localUnits;
        slot.qUnits = qKey;
        slot.local = localname != nullptr;
        slot.q = qname != nullptr;
        slot.index = record();
        return slot.index;
      }
      if (slot.hash != hash || slot.uri != uri || slot.type != type || slot.localUnits != localUnits ||
          slot.qUnits != qKey || slot.local != (localname != nullptr) || slot.q != (qname != nullptr))
        continue;
      const tsAttrName& known = m_pBatch->attrNames[slot.index];
      if (localname && memcmp(localname, units + known.localName, localUnits * sizeof(XMLCh)) != 0) continue;
      if (!sameQName && qname && memcmp(qname, units + known.qName, qUnits * sizeof(XMLCh)) != 0) continue;
      return slot.index;
    }
    // Every slot taken by other names in this batch (a document of
    // hundreds of attribute names): recorded without being kept.
    return record();
  }

  void Take() {
    std::unique_lock<std::mutex> lock(m_Shared.mutex);
    if (!m_Shared.stop && m_Shared.free.empty()) {
      // Every batch is with the calling thread: the worker waits on it.
      const auto from = std::chrono::steady_clock::now();
      m_Shared.toWorker.wait(lock, [&] { return m_Shared.stop || !m_Shared.free.empty(); });
      m_nWaitNanos += (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - from)
                          .count();
    }
    if (m_Shared.stop) throw tsWorkerStopped();
    m_pBatch = m_Shared.free.back();
    m_Shared.free.pop_back();
    lock.unlock();
    m_pBatch->Clear();
    // A batch that once took a huge text gives that memory back.
    if (m_pBatch->text.capacity() > 8 * m_Options.batchUnits) m_pBatch->text.release();
    for (tsKeptSlot& slot : m_Kept) slot.name = nullptr;
    for (tsElementSlot& slot : m_Elements) slot.index = kNoText;
    for (tsAttrSlot& slot : m_Attrs) slot.index = kNoText;
    for (auto& layout : m_Layout) std::fill(std::begin(layout), std::end(layout), kNoText);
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
  struct tsKeptSlot {
    const XMLCh* name = nullptr;
    uint32_t at = 0;
  };
  static constexpr size_t kKeptSlots = 64;
  tsKeptSlot m_Kept[kKeptSlots];
  struct tsElementSlot {
    const XMLCh* uri = nullptr;
    const XMLCh* local = nullptr;
    const XMLCh* qname = nullptr;
    size_t qnameUnits = 0;  // a qualified name other than the local name
    uint32_t index = kNoText;
  };
  static constexpr size_t kElementSlots = 64;
  tsElementSlot m_Elements[kElementSlots];
  static constexpr uint32_t kSameAsLocal = std::numeric_limits<uint32_t>::max();
  struct tsAttrSlot {
    uint32_t hash = 0;
    uint32_t index = kNoText;
    const XMLCh* uri = nullptr;
    const XMLCh* type = nullptr;
    uint32_t localUnits = 0;
    uint32_t qUnits = 0;  // kSameAsLocal: the qualified name is the local name's pointer
    bool local = false, q = false;  // not null
  };
  static constexpr size_t kAttrSlots = 128;
  tsAttrSlot m_Attrs[kAttrSlots];
  // The batch's layout runs: a line break and n - 1 spaces ([0]) or tabs
  // ([1]) at [n - 1].
  static constexpr size_t kLayoutUnits = 64;
  uint32_t m_Layout[2][kLayoutUnits];
  uint32_t m_nEmptyAt = kNoText;  // the batch's empty text
  uint64_t m_nRecorded = 0;
  uint64_t m_nBatches = 0;
  uint64_t m_nWaitNanos = 0;  // blocked in Take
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
  const XMLCh* getURI(const XMLSize_t index) const override { return Name(index, &tsAttrName::uri); }
  const XMLCh* getLocalName(const XMLSize_t index) const override { return Name(index, &tsAttrName::localName); }
  const XMLCh* getQName(const XMLSize_t index) const override { return Name(index, &tsAttrName::qName); }
  const XMLCh* getType(const XMLSize_t index) const override { return Name(index, &tsAttrName::type); }
  const XMLCh* getValue(const XMLSize_t index) const override {
    return index < m_nCount ? m_pBatch->Text(m_pAttrs[index].value) : nullptr;
  }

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
  const XMLCh* Name(XMLSize_t index, uint32_t tsAttrName::*field) const {
    return index < m_nCount ? m_pBatch->Text(m_pBatch->attrNames[m_pAttrs[index].name].*field) : nullptr;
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

  // A new batch: its attribute records and far counts are taken from the
  // first on.
  void Begin() {
    m_nAttr = 0;
    m_nFarCount = 0;
  }

  void Replay(const tsBatch& b, const tsEvent& e) {
    if (e.line != kFarPosition)
      m_Locator.SetPosition(e.line, e.column);
    else
      m_Locator.SetPosition(b.far[e.column].first, b.far[e.column].second);
    // By the handler that takes the event.
    switch (e.Kind()) {
      case tEvent::SetLocator:
      case tEvent::LocatorIds:
      case tEvent::StartDocument:
      case tEvent::EndDocument:
      case tEvent::StartElement:
      case tEvent::EndElement:
      case tEvent::Characters:
      case tEvent::IgnorableWhitespace:
      case tEvent::ProcessingInstruction:
      case tEvent::StartPrefixMapping:
      case tEvent::EndPrefixMapping:
      case tEvent::SkippedEntity:
        ReplayContent(b, e);
        break;
      case tEvent::Warning:
      case tEvent::Error:
      case tEvent::FatalError:
      case tEvent::ResetErrors:
        ReplayError(b, e);
        break;
      case tEvent::NotationDecl:
      case tEvent::UnparsedEntityDecl:
      case tEvent::ResetDocType:
        ReplayDTD(b, e);
        break;
      case tEvent::Comment:
      case tEvent::StartCDATA:
      case tEvent::EndCDATA:
      case tEvent::StartDTD:
      case tEvent::EndDTD:
      case tEvent::StartEntity:
      case tEvent::EndEntity:
        ReplayLexical(b, e);
        break;
      case tEvent::ElementDecl:
      case tEvent::AttributeDecl:
      case tEvent::InternalEntityDecl:
      case tEvent::ExternalEntityDecl:
        ReplayDecl(b, e);
        break;
      case tEvent::Resolve:
        ReplayResolve(b, e);
        break;
      case tEvent::End:
        break;
    }
  }

 private:
  // The event's one text, or its record's i-th.
  static const XMLCh* One(const tsBatch& b, const tsEvent& e) { return b.Text(e.at); }
  static const XMLCh* Nth(const tsBatch& b, const tsEvent& e, int i) { return b.Text(b.texts[e.at].t[i]); }
  // The event's count: in its head, or the batch's next far count.
  uint64_t Count(const tsBatch& b, const tsEvent& e) {
    const uint32_t c = e.head >> 8;
    return c == kFarCount ? b.farCounts[m_nFarCount++] : c;
  }

  void ReplayContent(const tsBatch& b, const tsEvent& e) {
    switch (e.Kind()) {
      case tEvent::SetLocator:
        m_H.content->setDocumentLocator(&m_Locator);
        break;
      case tEvent::LocatorIds:
        m_Locator.SetIds(Nth(b, e, 0), Nth(b, e, 1));
        break;
      case tEvent::StartDocument:
        m_H.content->startDocument();
        break;
      case tEvent::EndDocument:
        m_H.content->endDocument();
        break;
      case tEvent::StartElement: {
        const uint64_t n = Count(b, e);
        const tsElementName& name = b.elements[e.at];
        m_Attributes.Set(&b, b.attrs.data() + m_nAttr, n);
        m_nAttr += n;
        m_H.content->startElement(b.Text(name.uri), b.Text(name.localName), b.Text(name.qName), m_Attributes);
        break;
      }
      case tEvent::EndElement: {
        const tsElementName& name = b.elements[e.at];
        m_H.content->endElement(b.Text(name.uri), b.Text(name.localName), b.Text(name.qName));
        break;
      }
      case tEvent::Characters:
        m_H.content->characters(One(b, e), Count(b, e));
        break;
      case tEvent::IgnorableWhitespace:
        m_H.content->ignorableWhitespace(One(b, e), Count(b, e));
        break;
      case tEvent::ProcessingInstruction:
        m_H.content->processingInstruction(Nth(b, e, 0), Nth(b, e, 1));
        break;
      case tEvent::StartPrefixMapping:
        m_H.content->startPrefixMapping(Nth(b, e, 0), Nth(b, e, 1));
        break;
      case tEvent::EndPrefixMapping:
        m_H.content->endPrefixMapping(One(b, e));
        break;
      case tEvent::SkippedEntity:
        m_H.content->skippedEntity(One(b, e));
        break;
      default:
        break;
    }
  }

  void ReplayError(const tsBatch& b, const tsEvent& e) {
    switch (e.Kind()) {
      case tEvent::Warning:
        m_H.error->warning(b.errors[e.at]);
        break;
      case tEvent::Error:
        m_H.error->error(b.errors[e.at]);
        break;
      case tEvent::FatalError:
        m_H.error->fatalError(b.errors[e.at]);
        break;
      case tEvent::ResetErrors:
        m_H.error->resetErrors();
        break;
      default:
        break;
    }
  }

  void ReplayDTD(const tsBatch& b, const tsEvent& e) {
    switch (e.Kind()) {
      case tEvent::NotationDecl:
        m_H.dtd->notationDecl(Nth(b, e, 0), Nth(b, e, 1), Nth(b, e, 2));
        break;
      case tEvent::UnparsedEntityDecl:
        m_H.dtd->unparsedEntityDecl(Nth(b, e, 0), Nth(b, e, 1), Nth(b, e, 2), Nth(b, e, 3));
        break;
      case tEvent::ResetDocType:
        m_H.dtd->resetDocType();
        break;
      default:
        break;
    }
  }

  void ReplayLexical(const tsBatch& b, const tsEvent& e) {
    switch (e.Kind()) {
      case tEvent::Comment:
        m_H.lexical->comment(One(b, e), Count(b, e));
        break;
      case tEvent::StartCDATA:
        m_H.lexical->startCDATA();
        break;
      case tEvent::EndCDATA:
        m_H.lexical->endCDATA();
        break;
      case tEvent::StartDTD:
        m_H.lexical->startDTD(Nth(b, e, 0), Nth(b, e, 1), Nth(b, e, 2));
        break;
      case tEvent::EndDTD:
        m_H.lexical->endDTD();
        break;
      case tEvent::StartEntity:
        m_H.lexical->startEntity(One(b, e));
        break;
      case tEvent::EndEntity:
        m_H.lexical->endEntity(One(b, e));
        break;
      default:
        break;
    }
  }

  void ReplayDecl(const tsBatch& b, const tsEvent& e) {
    switch (e.Kind()) {
      case tEvent::ElementDecl:
        m_H.decl->elementDecl(Nth(b, e, 0), Nth(b, e, 1));
        break;
      case tEvent::AttributeDecl:
        m_H.decl->attributeDecl(Nth(b, e, 0), Nth(b, e, 1), Nth(b, e, 2), Nth(b, e, 3), Nth(b, e, 4));
        break;
      case tEvent::InternalEntityDecl:
        m_H.decl->internalEntityDecl(Nth(b, e, 0), Nth(b, e, 1));
        break;
      case tEvent::ExternalEntityDecl:
        m_H.decl->externalEntityDecl(Nth(b, e, 0), Nth(b, e, 1), Nth(b, e, 2));
        break;
      default:
        break;
    }
  }

  // The resolver's answer (or what it threw) handed to the waiting worker.
  void ReplayResolve(const tsBatch& b, const tsEvent& e) {
    InputSource* answer = nullptr;
    std::exception_ptr failure;
    try {
      answer = m_H.resolver->resolveEntity(Nth(b, e, 0), Nth(b, e, 1));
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
  }

  const tsHandlers& m_H;
  tsShared& m_Shared;
  tcReplayLocator m_Locator;
  tcReplayAttributes m_Attributes;
  size_t m_nAttr = 0;      // the batch's next attribute record
  size_t m_nFarCount = 0;  // and far count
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

// The options as the pipeline runs them: at least two batches, and room
// for a unit and an event in each.
tsSAXPipelineOptions RunnableOptions(const tsSAXPipelineOptions& in) {
  tsSAXPipelineOptions options = in;
  options.batches = std::max<size_t>(options.batches, 2);
  options.batchUnits = std::max<size_t>(options.batchUnits, 1);
  options.batchEvents = std::max<size_t>(options.batchEvents, 1);
  return options;
}

// Batches kept from one parse to the next, their buffers' pages still
// present: without them the worker of each import faulted in a few MiB of
// fresh pages as it wrote its first batches (the heap gives such blocks
// back to the system when they are freed or the heap is trimmed). At
// most one pipeline's worth with the default options is kept, cleared; a
// buffer grown past twice the default room is freed instead.
class tcBatchPool {
 public:
  std::unique_ptr<tsBatch> Take() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Kept.empty()) return std::make_unique<tsBatch>();
    std::unique_ptr<tsBatch> b = std::move(m_Kept.back());
    m_Kept.pop_back();
    return b;
  }
  void Give(std::vector<std::unique_ptr<tsBatch>>& batches) noexcept {
    const tsSAXPipelineOptions defaults;
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (std::unique_ptr<tsBatch>& b : batches) {
      if (!b || m_Kept.size() >= defaults.batches) break;
      b->Clear();  // no parser exception outlives the parse
      const size_t most = 2 * (defaults.batchEvents + 2);
      if (b->text.capacity() > 2 * (defaults.batchUnits + 1024)) b->text.release();
      Bound(b->events, most);
      Bound(b->elements, most);
      Bound(b->attrNames, most);
      Bound(b->attrs, most);
      Bound(b->texts, most);
      Bound(b->farCounts, most);
      Bound(b->far, most);
      Bound(b->errors, most);
      try {
        m_Kept.push_back(std::move(b));
      } catch (const std::bad_alloc&) {
        break;  // freed instead
      }
    }
    batches.clear();
  }
  void Clear() noexcept {
    std::vector<std::unique_ptr<tsBatch>> gone;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      gone.swap(m_Kept);
    }
  }

 private:
  template <class T>
  static void Bound(std::vector<T>& v, size_t most) {
    if (v.capacity() > most) std::vector<T>().swap(v);
  }
  std::mutex m_Mutex;
  std::vector<std::unique_ptr<tsBatch>> m_Kept;
};

tcBatchPool& BatchPool() {
  static tcBatchPool pool;
  return pool;
}

}  // namespace

void tLetGoOfKeptParseBatches() { BatchPool().Clear(); }

double tSAXPipelineWorkerWaitSeconds() { return (double)g_nWorkerWaitNanos.load(std::memory_order_relaxed) / 1e9; }

namespace {

// The batches the worker fills and this thread replays, every one free at
// first and with its room taken; back to the pool at the end.
struct tsBatches {
  std::vector<std::unique_ptr<tsBatch>> batches;
  tsBatches(const tsSAXPipelineOptions& options, tsShared& shared) {
    for (size_t i = 0; i < options.batches; ++i) {
      batches.push_back(BatchPool().Take());
      batches.back()->events.reserve(options.batchEvents + 2);
      batches.back()->text.reserve(options.batchUnits + 1024);
      shared.free.push_back(batches.back().get());
    }
    // Every batch can be in the queue at once: handing one over never
    // allocates.
    shared.full.reserve(options.batches);
  }
  ~tsBatches() { BatchPool().Give(batches); }
  tsBatches(const tsBatches&) = delete;
  tsBatches& operator=(const tsBatches&) = delete;
};

// Whatever way the pipeline returns: the worker is stopped and joined, then
// the reader gets its handlers back.
struct tsPipelineEnd {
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
  ~tsPipelineEnd() {
    StopWorker();
    handlers.Restore();
  }
};

}  // namespace

tsSAXPipelineStats tParseInPipeline(SAX2XMLReader* reader, const XMLCh* systemId, const std::function<bool()>& stop,
                                    const tsSAXPipelineOptions& optionsIn) {
  const tsSAXPipelineOptions options = RunnableOptions(optionsIn);
  tsShared shared;
  const tsBatches batches(options, shared);
  const tsHandlers handlers(reader);
  tcRecorder recorder(shared, options, handlers.resolver != nullptr);
  tcReplayer replayer(handlers, shared);
  tsSAXPipelineStats stats;
  std::thread worker;
  tsPipelineEnd end{shared, worker, handlers};
  // With the worker joined: what it recorded.
  auto recorded = [&] {
    stats.eventsRecorded = recorder.Recorded();
    stats.batches = recorder.Batches();
    stats.workerWaitSeconds = (double)recorder.WaitNanos() / 1e9;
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
      if (e.Kind() == tEvent::End) {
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
