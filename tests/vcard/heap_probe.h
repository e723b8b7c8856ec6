#pragma once
// The bytes the program holds through operator new, and the most it held since a reset:
// to see that a reader holds no 30 MB value. heap_probe.cpp replaces operator new/delete
// for the whole test program.

#include <cstddef>

namespace vcard_test {

std::size_t heapInUse();
std::size_t heapPeak();
void resetHeapPeak();  // the peak becomes what is in use now

}  // namespace vcard_test
