#pragma once

// GLib's GIO headers name struct members "signals", which Qt defines as a keyword macro: include
// this before any Qt header in a file that talks to GUPnP.
#pragma push_macro("signals")
#undef signals
#include <libgssdp/gssdp.h>
#include <libgupnp-av/gupnp-av.h>
#include <libgupnp/gupnp.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#pragma pop_macro("signals")

#include <utility>

// Owns one reference of a GObject.
template <typename T>
class GRef final {
public:
    GRef() = default;
    // Takes over a reference the caller owns.
    explicit GRef(T *p) : p_(p) {}
    static GRef retain(T *p) { return GRef(p ? static_cast<T *>(g_object_ref(p)) : nullptr); }
    GRef(const GRef &o) : p_(o.p_ ? static_cast<T *>(g_object_ref(o.p_)) : nullptr) {}
    GRef(GRef &&o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    GRef &operator=(GRef o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~GRef()
    {
        if (p_)
            g_object_unref(p_);
    }
    T *get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T *p_ = nullptr;
};

namespace Casting {
// Makes sure GLib's default main context runs on the main thread: Qt's own GLib dispatcher does
// it already; with another dispatcher a short timer iterates it.
void ensureGLibMainContext();
} // namespace Casting
