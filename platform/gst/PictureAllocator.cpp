#include "platform/gst/PictureAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::gst {

namespace {

// A block of memory mapped for pictures, with the size and alignment it was asked for.
struct Block {
    guint8* start = nullptr; // where the mapping begins
    gsize maxSize = 0;
    gsize align = 0;        // a mask, as GstMemory keeps it
};

// Pictures are mapped from the kernel, never taken from the C library's heaps. In a heap, each
// freed picture raised glibc's adaptive bounds (blocks below twice the largest freed one are
// kept at a heap's top), or, with the bounds fixed for the whole process, a thread's freed
// pictures stayed in its arena; mapped, a block is reused while the allocator keeps it and goes
// back whole when it is unmapped, and the process needs no fixed bounds.
gsize MappedSize(gsize maxSize, gsize align)
{
    static const gsize page = gsize(sysconf(_SC_PAGESIZE));
    // A page-aligned start serves every alignment below a page.
    return maxSize + (align >= page ? align : 0);
}

// An empty block when the kernel refuses the mapping (address space limit, no memory): the
// allocation fails, and the element that asked posts its error, which ends the clip.
Block MapBlock(gsize maxSize, gsize align)
{
    void* start = mmap(nullptr, MappedSize(maxSize, align), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        GST_WARNING("cannot map %" G_GSIZE_FORMAT " bytes for a picture: %s", maxSize, g_strerror(errno));
        return { };
    }
    return { static_cast<guint8*>(start), maxSize, align };
}

void UnmapBlock(const Block& block)
{
    munmap(block.start, MappedSize(block.maxSize, block.align));
}

// Rounds the start up to the next aligned address: with align 15, 0x1009 becomes 0x1010. That
// moves it by at most align bytes, which is why NewMemory asks for maxSize + align. The mask must
// be a power of two less one.
guint8* AlignedData(const Block& block)
{
    const auto address = reinterpret_cast<guintptr>(block.start);
    return reinterpret_cast<guint8*>((address + block.align) & ~guintptr(block.align));
}

// The GstMemory has to stay the first member: GStreamer's pointers to it are cast to PictureMemory
// and back.
struct PictureMemory {
    GstMemory memory;
    Block block;   // for a share: the parent's, not owned
    guint8* data;  // the block's start at its alignment
};

// Holds only blocks that no memory uses; a block taken for reuse leaves the list.
struct KeptBlocks {
    std::mutex mutex;
    std::vector<Block> blocks;
};

} // namespace

} // namespace platform::gst

// The GObject type, in C as GLib's macros want it.
extern "C" {

// GObject allocates this structure without running C++ constructors, so the list is a pointer,
// made in the init function and deleted in Finalize.
struct ReelmondPictureAllocator {
    GstAllocator parent;
    platform::gst::KeptBlocks* kept;
};

struct ReelmondPictureAllocatorClass {
    GstAllocatorClass parentClass;
};

} // extern "C"

namespace platform::gst {

namespace {

KeptBlocks& KeptOf(GstAllocator* allocator)
{
    return *reinterpret_cast<ReelmondPictureAllocator*>(allocator)->kept;
}

// A new memory of maxSize bytes at align, from a kept block of that size when there is one;
// null when no block can be mapped.
PictureMemory* NewMemory(GstAllocator* allocator, GstMemoryFlags flags, gsize maxSize, gsize align,
                         gsize offset, gsize size)
{
    Block block;
    {
        KeptBlocks& kept = KeptOf(allocator);
        std::lock_guard lock(kept.mutex);
        for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it) {
            if (it->maxSize == maxSize && it->align == align) {
                block = *it;
                kept.blocks.erase(it);
                break;
            }
        }
    }
    if (!block.start)
        block = MapBlock(maxSize, align);
    if (!block.start)
        return nullptr;
    auto* memory = new PictureMemory { { }, block, AlignedData(block) };
    gst_memory_init(GST_MEMORY_CAST(memory), flags, allocator, nullptr, maxSize, align, offset, size);
    return memory;
}

GstMemory* Alloc(GstAllocator* allocator, gsize size, GstAllocationParams* params)
{
    const gsize maxSize = size + params->prefix + params->padding;
    PictureMemory* memory = NewMemory(allocator, params->flags, maxSize, params->align | gst_memory_alignment,
                                      params->prefix, size);
    if (!memory)
        return nullptr;
    if (params->prefix && (params->flags & GST_MEMORY_FLAG_ZERO_PREFIXED))
        std::memset(memory->data, 0, params->prefix);
    if (params->padding && (params->flags & GST_MEMORY_FLAG_ZERO_PADDED))
        std::memset(memory->data + params->prefix + size, 0, params->padding);
    return GST_MEMORY_CAST(memory);
}

void Free(GstAllocator* allocator, GstMemory* gstMemory)
{
    auto* memory = reinterpret_cast<PictureMemory*>(gstMemory);
    // A share's block is its parent's, which GStreamer releases on its own.
    if (!gstMemory->parent) {
        KeptBlocks& kept = KeptOf(allocator);
        std::unique_lock lock(kept.mutex);
        if (kept.blocks.size() < size_t(KeptPictureBlocks)) {
            kept.blocks.push_back(memory->block);
        } else {
            lock.unlock();
            UnmapBlock(memory->block);
        }
    }
    delete memory;
}

// Returns the start of the block without the memory's offset, which GStreamer adds itself after
// this call.
gpointer Map(GstMemory* memory, gsize, GstMapFlags)
{
    return reinterpret_cast<PictureMemory*>(memory)->data;
}

void Unmap(GstMemory*) { }

GstMemory* Copy(GstMemory* gstMemory, gssize offset, gssize size)
{
    const auto* memory = reinterpret_cast<PictureMemory*>(gstMemory);
    if (size == -1)
        size = gssize(gstMemory->size) > offset ? gssize(gstMemory->size) - offset : 0;
    PictureMemory* copy = NewMemory(gstMemory->allocator, GstMemoryFlags(0), gsize(size), gstMemory->align, 0, gsize(size));
    if (!copy)
        return nullptr;
    std::memcpy(copy->data, memory->data + gstMemory->offset + offset, gsize(size));
    return GST_MEMORY_CAST(copy);
}

GstMemory* Share(GstMemory* gstMemory, gssize offset, gssize size)
{
    const auto* memory = reinterpret_cast<PictureMemory*>(gstMemory);
    // A share of a share hangs on the first memory, the one that owns the block. Offsets add up
    // from the block's start: a share at 100 of a memory at offset 16 starts at 116. It is locked
    // read-only, so it cannot be mapped for writing.
    GstMemory* parent = gstMemory->parent ? gstMemory->parent : gstMemory;
    if (size == -1)
        size = gssize(gstMemory->size) - offset;
    auto* share = new PictureMemory { { }, memory->block, memory->data };
    gst_memory_init(GST_MEMORY_CAST(share),
                    GstMemoryFlags(GST_MINI_OBJECT_FLAGS(parent) | GST_MINI_OBJECT_FLAG_LOCK_READONLY),
                    gstMemory->allocator, parent, gstMemory->maxsize, gstMemory->align,
                    gstMemory->offset + offset, gsize(size));
    return GST_MEMORY_CAST(share);
}

// True when second begins at the byte where first ends. The offset handed back is then where first
// starts within its parent.
gboolean IsSpan(GstMemory* first, GstMemory* second, gsize* offset)
{
    const auto* one = reinterpret_cast<PictureMemory*>(first);
    const auto* two = reinterpret_cast<PictureMemory*>(second);
    if (offset && first->parent)
        *offset = first->offset - first->parent->offset;
    return one->data + first->offset + first->size == two->data + second->offset;
}

// Declared ahead because class_init below needs it, while its body needs the parent class pointer
// that G_DEFINE_TYPE creates.
void Finalize(GObject* object);

} // namespace

} // namespace platform::gst

extern "C" {

G_DEFINE_TYPE(ReelmondPictureAllocator, reelmond_picture_allocator, GST_TYPE_ALLOCATOR)

static void reelmond_picture_allocator_class_init(ReelmondPictureAllocatorClass* klass)
{
    GST_ALLOCATOR_CLASS(klass)->alloc = platform::gst::Alloc;
    GST_ALLOCATOR_CLASS(klass)->free = platform::gst::Free;
    G_OBJECT_CLASS(klass)->finalize = platform::gst::Finalize;
}

static void reelmond_picture_allocator_init(ReelmondPictureAllocator* self)
{
    self->kept = new platform::gst::KeptBlocks;
    GstAllocator* allocator = GST_ALLOCATOR_CAST(self);
    allocator->mem_type = "ReelmondPictureMemory";
    allocator->mem_map = platform::gst::Map;
    allocator->mem_unmap = platform::gst::Unmap;
    allocator->mem_copy = platform::gst::Copy;
    allocator->mem_share = platform::gst::Share;
    allocator->mem_is_span = platform::gst::IsSpan;
}

} // extern "C"

namespace platform::gst {

namespace {

void Finalize(GObject* object)
{
    auto* self = reinterpret_cast<ReelmondPictureAllocator*>(object);
    for (const Block& block : self->kept->blocks)
        UnmapBlock(block);
    delete self->kept;
    G_OBJECT_CLASS(reelmond_picture_allocator_parent_class)->finalize(object);
}

} // namespace

ObjectPtr<GstAllocator> MakePictureAllocator()
{
    return SinkFloating(GST_ALLOCATOR_CAST(g_object_new(reelmond_picture_allocator_get_type(), nullptr)));
}

} // namespace platform::gst
