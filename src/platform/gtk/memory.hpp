#pragma once
// What the program leaves out of its processes to keep its memory small, in one place.

#include <functional>

namespace kelvo::platform::gtk {

// gtk_init_check, leaving GL out of this (the UI) process when the machine has no GPU.
bool open_display(bool gpu);

// Gives the heap's free pages back to the system once no local file has been asked for during a second:
// the decoded files are freed after each answer, but the allocator keeps their pages; `then` runs after.
// Main thread only.
void trim_heap_when_quiet(std::function<void()> then);

}  // namespace kelvo::platform::gtk
