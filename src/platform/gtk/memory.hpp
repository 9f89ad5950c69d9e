#pragma once
// What the program leaves out of its processes to keep its memory small, in one place.

namespace kelvo::platform::gtk {

// gtk_init_check, leaving GL out of this (the UI) process when the machine has no GPU.
bool open_display(bool gpu);

}  // namespace kelvo::platform::gtk
