#pragma once
// Worker threads that exercise the thread-safety of the core's text
// conversion, formatting, logging and stream routines while a stress test
// runs, and the sort fuzz test the monkey runs as one of its actions.
#include <thread>
#include <vector>

class tcDocument;

// The workers are the run state's (tStressRun().aTestThreads).

class tcTestThreads {
 public:
  // Starts n workers (none for 0), each with its own random generator.
  static void ThreadsStart(unsigned n);
  // Joins every worker; call after the running flag was cleared.
  static void ThreadsStop();
};

// A worker's loop: runs the tests in cycles while stress testing runs; it
// reads the running flag between steps, so a stop is noticed promptly.
void tTestThreadMain(int index);

void tStresstestThreadsafeness_Enc(int iterations);
void tStresstestThreadsafeness_Log(int iterations);
void tStresstestThreadsafeness_StrHelpers(int iterations);
void tStresstestThreadsafeness_Stream(int iterations);
void tTest_SortFuzztest(tcDocument* doc);
