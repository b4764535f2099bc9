// The part a file manager plays in a drop: a small window showing one file,
// which a person drags with the pointer onto another application; it offers
// the file as a file manager does, as "text/uri-list".
//   file_drag_source <file>
// The window is titled "Drag source"; once a drag has ended it prints
// "dropped" or "not dropped" and goes on running until it is closed.

#include <gtk/gtk.h>

#include <cstdio>

namespace {

gchar* g_uri = nullptr;

void offerFile(GtkWidget* /*widget*/, GdkDragContext* /*context*/, GtkSelectionData* data,
               guint /*info*/, guint /*time*/, gpointer /*unused*/)
{
    gchar* uris[] = {g_uri, nullptr};
    gtk_selection_data_set_uris(data, uris);
}

void dragEnded(GtkWidget* /*widget*/, GdkDragContext* context, gpointer /*unused*/)
{
    const bool dropped = gdk_drag_drop_succeeded(context) != FALSE;
    std::printf("%s\n", dropped ? "dropped" : "not dropped");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: file_drag_source <file>\n");
        return 2;
    }
    GFile* file = g_file_new_for_commandline_arg(argv[1]);
    g_uri = g_file_get_uri(file);
    gchar* name = g_file_get_basename(file);
    g_object_unref(file);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 120);
    // The whole window is the file's icon: a press anywhere in it takes the
    // file.
    GtkWidget* holder = gtk_event_box_new();
    GtkWidget* label = gtk_label_new(name);
    gtk_container_add(GTK_CONTAINER(holder), label);
    gtk_container_add(GTK_CONTAINER(window), holder);
    const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(holder, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
    g_signal_connect(holder, "drag-data-get", G_CALLBACK(offerFile), nullptr);
    g_signal_connect(holder, "drag-end", G_CALLBACK(dragEnded), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    g_free(name);
    g_free(g_uri);
    return 0;
}
