#include "platform/gst/LeakedEndPads.h"

#include <list>
#include <mutex>

namespace platform::gst {

namespace {

// The decode pads one decodebin asked about, without holding them. A list: a GWeakRef must
// stay where it was made.
struct NotedPads {
    std::mutex mutex;
    std::list<GWeakRef> pads;

    ~NotedPads()
    {
        for (GWeakRef& pad : pads)
            g_weak_ref_clear(&pad);
    }
};

// Streaming threads of several streams ask at once.
gboolean Note(GstElement*, GstPad* pad, GstCaps*, gpointer data)
{
    auto& noted = *static_cast<NotedPads*>(data);
    std::lock_guard lock(noted.mutex);
    for (GWeakRef& known : noted.pads) {
        gpointer alive = g_weak_ref_get(&known);
        if (alive)
            g_object_unref(alive);
        if (alive == pad)
            return TRUE;
    }
    g_weak_ref_init(&noted.pads.emplace_back(), pad);
    return TRUE; // decodebin's own answer: go on
}

// Runs while decodebin is disposed, once its children and their pads' probes are gone.
void LetGo(gpointer data, GObject*)
{
    auto* noted = static_cast<NotedPads*>(data);
    for (GWeakRef& known : noted->pads) {
        auto* pad = static_cast<GstObject*>(g_weak_ref_get(&known));
        if (!pad)
            continue;
        // This reference and the leaked one.
        const bool leaked = !GST_OBJECT_PARENT(pad) && GST_OBJECT_REFCOUNT_VALUE(pad) == 2;
        if (leaked) {
            GST_WARNING_OBJECT(pad, "left alive by decodebin's exposure; let go");
            gst_object_unref(pad);
        }
        gst_object_unref(pad);
    }
    delete noted;
}

} // namespace

void LetGoOfLeakedEndPads(GstElement* decodebin)
{
    auto* noted = new NotedPads;
    g_signal_connect(decodebin, "autoplug-continue", G_CALLBACK(Note), noted);
    g_object_weak_ref(G_OBJECT(decodebin), LetGo, noted);
}

} // namespace platform::gst
