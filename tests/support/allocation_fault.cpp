// The global operator new of a test program that stages failed allocations.
#include "support/allocation_fault.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0: no fault.
std::atomic<std::size_t> refuse_from{0};
std::atomic<int> refused{0};

}  // namespace

namespace velto::testing {

AllocationFault::AllocationFault(std::size_t bytes) {
  refused = 0;
  refuse_from = bytes;
}

AllocationFault::~AllocationFault() { disarm(); }

void AllocationFault::disarm() { refuse_from = 0; }

int AllocationFault::refusals() const { return refused; }

}  // namespace velto::testing

// The array and nothrow forms of the library forward to this one.
void* operator new(std::size_t size) {
  const std::size_t limit = refuse_from;
  if (limit != 0 && size >= limit) {
    ++refused;
    throw std::bad_alloc();
  }
  for (;;) {
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
