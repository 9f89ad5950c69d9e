#pragma once
// PNG bytes to a picture, for window icons and the status item.

#include <gtk/gtk.h>

#include <cstdint>
#include <span>

namespace kelvo::platform::gtk {

// A new reference to the decoded picture (release with g_object_unref), or null when the bytes are not a PNG.
GdkPixbuf* decode_png(std::span<const std::uint8_t> png);

}  // namespace kelvo::platform::gtk
