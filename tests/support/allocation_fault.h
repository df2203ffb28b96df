// Test helper: makes large allocations fail the way a system short of memory does. The
// program that uses it gets a replacement global operator new from allocation_fault.cpp, so
// link that file into one dedicated test program only.
#pragma once

#include <cstddef>

namespace velto::testing {

class AllocationFault {
 public:
  // While the object lives, every request of at least `bytes` bytes to the global operator
  // new throws std::bad_alloc, on every thread of this program.
  explicit AllocationFault(std::size_t bytes);
  ~AllocationFault();
  AllocationFault(const AllocationFault&) = delete;
  AllocationFault& operator=(const AllocationFault&) = delete;

  // Restores normal allocations before the object ends.
  void disarm();

  // How many requests have been refused since the object was made.
  int refusals() const;
};

}  // namespace velto::testing
