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

GQuark NotedQuark()
{
    static const GQuark quark = g_quark_from_static_string("reelmond-noted-end-pads");
    return quark;
}

// Streaming threads of several streams ask at once.
gboolean Note(GSignalInvocationHint*, guint count, const GValue* params, gpointer)
{
    if (count < 2)
        return TRUE;
    auto* noted = static_cast<NotedPads*>(g_object_get_qdata(G_OBJECT(g_value_get_object(&params[0])), NotedQuark()));
    gpointer pad = g_value_get_object(&params[1]);
    if (!noted || !pad)
        return TRUE; // a decodebin not set up by us
    std::lock_guard lock(noted->mutex);
    for (GWeakRef& known : noted->pads) {
        gpointer alive = g_weak_ref_get(&known);
        if (alive)
            g_object_unref(alive);
        if (alive == pad)
            return TRUE;
    }
    g_weak_ref_init(&noted->pads.emplace_back(), pad);
    return TRUE; // the hook stays
}

// Runs when decodebin is finalized: its children, and with them its pads' probes, are gone.
void LetGo(gpointer data)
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
    // One hook for the process, as for any decodebin made: it notes only for those set up here.
    static const gulong hook = g_signal_add_emission_hook(
        g_signal_lookup("autoplug-continue", G_OBJECT_TYPE(decodebin)), 0, Note, nullptr, nullptr);
    (void)hook;
    // uridecodebin keeps a decodebin for its next open, and adding it again sets it up again:
    // its pads are noted on the list it has until it is gone.
    if (g_object_get_qdata(G_OBJECT(decodebin), NotedQuark()))
        return;
    g_object_set_qdata_full(G_OBJECT(decodebin), NotedQuark(), new NotedPads, LetGo);
}

} // namespace platform::gst
