// A window that offers one file for dragging, for the window tests that drop a file on the program:
//   drag_source <file>
// The whole window is the drag source; it offers the file as a text/uri-list, as file managers do, and
// prints how each drag ended: "dropped", or "failed <GtkDragResult>" when nothing took the drop.

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

std::string uri;

void offer_file(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  gchar* uris[] = {const_cast<gchar*>(uri.c_str()), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

gboolean report_failure(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer) {
  std::printf("failed %d\n", static_cast<int>(result));
  std::fflush(stdout);
  return FALSE;
}

void report_end(GtkWidget*, GdkDragContext* context, gpointer) {
  if (gdk_drag_drop_succeeded(context)) std::printf("dropped\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) return 2;
  gchar* text = g_filename_to_uri(argv[1], nullptr, nullptr);
  if (!text) return 2;
  uri = text;
  g_free(text);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(offer_file), nullptr);
  g_signal_connect(area, "drag-failed", G_CALLBACK(report_failure), nullptr);
  g_signal_connect(area, "drag-end", G_CALLBACK(report_end), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
}
