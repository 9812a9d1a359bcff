#pragma once
// Owning handles for GLib and GObject values, so no product code calls an unref or free by hand.
#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

namespace corvina::gtk {

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
// Memory that GLib hands over with g_free as its release ("transfer full" strings).
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GStrvFree {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};
// A NULL-terminated array of strings that GLib hands over with g_strfreev as its release.
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// Owns one reference of a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (a constructor's result, a "transfer full" return).
template <class T>
GObjectPtr<T> adopt(T* object) {
    return GObjectPtr<T>(object);
}

// Adds a reference of our own to an object we were only lent ("transfer none").
template <class T>
GObjectPtr<T> retain(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

// A shared reference, for values that callbacks copy around (std::function needs copyable captures).
template <class T>
std::shared_ptr<T> share(T* object) {
    return std::shared_ptr<T>(static_cast<T*>(g_object_ref(object)), GObjectUnref{});
}

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// The message of an error a GLib call reported, with a fallback for calls that fail without one.
inline std::string error_message(const GErrorPtr& error, const char* fallback) {
    return error ? std::string(error->message) : std::string(fallback);
}

// A signal connection that is disconnected when the handle dies, unless the instance died first.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data)
        : m_instance(instance), m_id(g_signal_connect(instance, signal, handler, data)) {
        g_object_add_weak_pointer(G_OBJECT(m_instance), &m_instance);
    }
    SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            if (other.m_instance) {
                g_object_remove_weak_pointer(G_OBJECT(other.m_instance), &other.m_instance);
                m_instance = std::exchange(other.m_instance, nullptr);
                m_id = std::exchange(other.m_id, 0);
                g_object_add_weak_pointer(G_OBJECT(m_instance), &m_instance);
            }
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() { disconnect(); }

private:
    void disconnect() {
        if (!m_instance) return;
        g_signal_handler_disconnect(m_instance, m_id);
        g_object_remove_weak_pointer(G_OBJECT(m_instance), &m_instance);
        m_instance = nullptr;
    }

    gpointer m_instance = nullptr;
    gulong m_id = 0;
};

} // namespace corvina::gtk
