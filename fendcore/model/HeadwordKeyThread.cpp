/*
 * Makes sort keys for numbered headwords in batches on a worker thread while the caller goes on
 * adding text. Text and Add fill a batch that only the caller touches, Hand queues it, Run takes
 * it off the queue and Make appends its keys to m_Keys; Finish joins the thread and moves the
 * result out. m_mutex guards the queue, the free list and the stop flag. m_Keys and m_bFailed need
 * no lock, because the caller uses them only after the join or while no thread runs.
 */
#include "fendcore/model/HeadwordKeyThread.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "fendcore/base/Text.h"
#include "fendcore/model/Headwords.h"

tcHeadwordKeyThread::tcHeadwordKeyThread(std::wstring language) : m_sLanguage(std::move(language)) {}

tcHeadwordKeyThread::~tcHeadwordKeyThread() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Batches still queued are dropped, so Run finds the queue empty and returns after the batch
    // it is working on.
    m_Queue.clear();
    m_bStop = true;
  }
  m_cv.notify_all();
  if (m_Thread.joinable()) m_Thread.join();
}

std::wstring& tcHeadwordKeyThread::Text(uint32_t number) {
  if (!m_pFilling) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // A batch the thread is done with comes back cleared, so its buffers can be filled again.
      if (!m_Free.empty()) {
        m_pFilling = std::move(m_Free.back());
        m_Free.pop_back();
      }
    }
    if (!m_pFilling) {
      m_pFilling = std::make_unique<tsBatch>();
      m_pFilling->numbers.reserve(kPerBatch);
      m_pFilling->ends.reserve(kPerBatch);
    }
  }
  m_pFilling->numbers.push_back(number);
  return m_pFilling->text;
}

void tcHeadwordKeyThread::Add() {
  m_pFilling->ends.push_back((uint32_t)m_pFilling->text.size());
  // Up to 2303 headwords handed over the batch stays at 256; after 4096 it is 512, and from 32768
  // on it is 4096.
  const size_t batch = std::min(kPerBatch, std::max(kFirstBatch, m_nHanded / 8));
  if (m_pFilling->numbers.size() < batch) return;
  // Counted first, since Hand may move m_pFilling away.
  m_nHanded += m_pFilling->numbers.size();
  Hand();
}

void tcHeadwordKeyThread::Hand() {
  if (!m_pFilling || m_pFilling->numbers.empty()) return;
  if (!m_bInline && !m_Thread.joinable()) {
    try {
      m_Thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      m_bInline = true;
    }
  }
  if (m_bInline) {
    Make(*m_pFilling);
    m_pFilling->numbers.clear();
    m_pFilling->ends.clear();
    m_pFilling->text.clear();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_Queue.push_back(std::move(m_pFilling));
  }
  m_cv.notify_one();
}

void tcHeadwordKeyThread::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_cv.wait(lock, [this] { return m_bStop || !m_Queue.empty(); });
    if (m_Queue.empty()) return;  // stopped, every batch made
    std::unique_ptr<tsBatch> batch = std::move(m_Queue.front());
    m_Queue.pop_front();
    // The keys are made unlocked, so Text and Hand need not wait for them; the batch belongs to
    // this thread alone by now.
    lock.unlock();
    // Keys that can not be made (no memory) are given up: the sort makes
    // them itself.
    try {
      if (!m_bFailed) Make(*batch);
    } catch (const std::exception&) {
      m_bFailed = true;
    }
    batch->numbers.clear();
    batch->ends.clear();
    batch->text.clear();
    lock.lock();
    m_Free.push_back(std::move(batch));
  }
}

void tcHeadwordKeyThread::Make(tsBatch& batch) {
  tsHeadwordKeys& k = m_Keys;
  uint32_t from = 0;
  for (size_t i = 0; i < batch.numbers.size() && !m_bFailed; ++i) {
    const uint32_t to = batch.ends[i];
    if (k.keys.size() > kMostBytes || k.headwords.size() > kMostBytes) {
      m_bFailed = true;
      break;
    }
    const size_t number = batch.numbers[i];
    // Fills the gap of skipped numbers: when 3 follows 0, the lists grow to 3 entries, and 1 and 2
    // end where key 0 ended, so both are empty. The push_backs below then land at index 3, which
    // holds only while the numbers rise.
    k.keyEnds.resize(number, (uint32_t)k.keys.size());
    k.headwordEnds.resize(number, (uint32_t)k.headwords.size());
    k.flags.resize(number, tsHeadwordKeys::kNone);
    m_sOne.assign(batch.text, from, to - from);
    from = to;
    // No section: its sort method was looked at by the caller.
    tHeadwordSortKeyBySection(nullptr, m_sLanguage, m_sOne, k.keys);
    uint8_t flag = tsHeadwordKeys::kKeyed;
    if (m_sOne.empty()) {
      flag |= tsHeadwordKeys::kEmpty;
    } else {
      // Remembered so that a failed conversion leaves no partial text behind.
      const size_t before = k.headwords.size();
      if (tAppendScalarsAsUTF8(k.headwords, m_sOne.data(), m_sOne.size()))
        flag |= tsHeadwordKeys::kKept;
      else
        k.headwords.resize(before);
    }
    k.keyEnds.push_back((uint32_t)k.keys.size());
    k.headwordEnds.push_back((uint32_t)k.headwords.size());
    k.flags.push_back(flag);
  }
}

bool tcHeadwordKeyThread::Finish(tsHeadwordKeys& out) {
  if (!m_Thread.joinable()) {
    // Fewer headwords than a batch: made here, without a thread.
    if (m_pFilling) Make(*m_pFilling);
  } else {
    Hand();
    {
      // Set under the mutex, so Run can not miss it between testing its condition and going to
      // sleep.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bStop = true;
    }
    m_cv.notify_all();
    m_Thread.join();
  }
  m_pFilling.reset();
  out = tsHeadwordKeys();
  if (m_bFailed) {
    m_Keys = tsHeadwordKeys();
    return false;
  }
  out = std::move(m_Keys);
  m_Keys = tsHeadwordKeys();
  return true;
}
