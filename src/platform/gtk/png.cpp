/*
 * Decodes PNG bytes in one go through a loader that accepts no other format.
 */
#include "platform/gtk/png.hpp"

namespace kelvo::platform::gtk {

GdkPixbuf* decode_png(std::span<const std::uint8_t> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  bool decoded = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
                 gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the picture, so without this reference it would go with the loader.
  if (pixbuf) g_object_ref(pixbuf);
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace kelvo::platform::gtk
