#pragma once
// Counts what a benchmark program holds through operator new: linking heap_counter.cpp replaces
// the global operators new and delete of the program with counting ones.

namespace echo::bench {

/// Bytes asked of operator new and not yet given back, right now.
long long HeapLiveBytes();
/// The most HeapLiveBytes has been since the last ResetHeapPeak.
long long HeapPeakBytes();
/// Starts a new peak from what is held now.
void ResetHeapPeak();

}  // namespace echo::bench
