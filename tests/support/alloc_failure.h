// Running code while the platform heap fails one chosen allocation, and walking that choice
// over every allocation the code makes.
//
// The platform reports a heap without room as std::bad_alloc (objects, arrays, shared
// pointers), as OdError with eOutOfMemory (a pseudo-constructor or createObject without an
// object), or as a filer status of eOutOfMemory; callers pass these on. A run records which of
// them came out, so a test can insist on one of them and on nothing leaked.
#pragma once

#include <new>
#include <string>

#include "OdError.h"
#include "OdHeap.h"

struct AllocFailureRun {
  bool fired = false;        // the chosen allocation was reached, and failed
  bool threw = false;        // the code ended with an exception
  OdResult code = eOk;       // the OdError's code when it threw one
  bool outOfMemory = false;  // the exception is one of the platform's out-of-memory reports
  std::string what;          // the exception, for messages
};

// Runs fn with the nth allocation from now failing (n >= 1); the switch is off afterwards.
template <class Fn>
AllocFailureRun runWithFailingAllocation(long n, Fn&& fn) {
  AllocFailureRun run;
  odrxFailNthAllocation(n);
  try {
    fn();
  } catch (const std::bad_alloc&) {
    run.threw = true;
    run.outOfMemory = true;
    run.what = "std::bad_alloc";
  } catch (const OdError& err) {
    run.threw = true;
    run.code = err.code();
    run.outOfMemory = err.code() == eOutOfMemory;
    run.what = std::string("OdError: ") + err.what();
  } catch (const std::exception& err) {
    run.threw = true;
    run.what = std::string("std::exception: ") + err.what();
  } catch (...) {
    run.threw = true;
    run.what = "an unknown exception";
  }
  run.fired = odrxAllocationFailed();
  odrxFailNthAllocation(0);
  return run;
}

// Calls step(n) for n = 1, 2, ... until a run reaches no nth allocation (step returns whether
// its run's failure fired); the number of allocations walked. Gives up after `limit`.
template <class Step>
long walkAllocations(Step&& step, long limit = 100000) {
  long n = 1;
  while (n <= limit && step(n)) ++n;
  return n - 1;
}
