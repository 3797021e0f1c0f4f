// An owning pointer to a COM interface: one reference, released at the end.
#pragma once

#include <utility>
#include <windows.h>

namespace launcher::platform::win32 {

template <typename Interface> class ComPointer {
public:
    ComPointer() = default;
    ComPointer(const ComPointer& other) : m_pointer(other.m_pointer) {
        if (m_pointer != nullptr) {
            m_pointer->AddRef();
        }
    }
    ComPointer(ComPointer&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ComPointer& operator=(ComPointer other) noexcept {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }
    ~ComPointer() { reset(); }

    // Takes over a reference the caller owns.
    static ComPointer adopt(Interface* pointer) {
        ComPointer owned;
        owned.m_pointer = pointer;
        return owned;
    }
    // Adds a reference of its own.
    static ComPointer share(Interface* pointer) {
        if (pointer != nullptr) {
            pointer->AddRef();
        }
        return adopt(pointer);
    }

    // Another interface of the same object, or null.
    template <typename Other> ComPointer<Other> query() const {
        Other* other = nullptr;
        if (m_pointer != nullptr) {
            m_pointer->QueryInterface(__uuidof(Other), reinterpret_cast<void**>(&other));
        }
        return ComPointer<Other>::adopt(other);
    }

    void reset() {
        if (m_pointer != nullptr) {
            std::exchange(m_pointer, nullptr)->Release();
        }
    }
    // For an out parameter: releases what is held, then lends the slot.
    Interface** put() {
        reset();
        return &m_pointer;
    }

    // A new reference for the caller, as a getter's out parameter hands it over.
    Interface* copy() const {
        if (m_pointer != nullptr) {
            m_pointer->AddRef();
        }
        return m_pointer;
    }

    Interface* get() const { return m_pointer; }
    Interface* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

private:
    Interface* m_pointer = nullptr;
};

} // namespace launcher::platform::win32
