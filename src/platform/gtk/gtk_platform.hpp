#pragma once
// The GTK 3 / WebKitGTK 4.1 platform. This header stays free of toolkit headers.

#include <memory>

#include "platform/platform.hpp"

namespace kelvo::platform::gtk {

// argv is kept: its links are the launch links, and a second launch forwards its own to the first.
std::unique_ptr<Platform> make_platform(int argc, char** argv);

// True when the machine shows a GPU render node; without one, web views draw without acceleration.
bool has_gpu_render_node();

}  // namespace kelvo::platform::gtk
