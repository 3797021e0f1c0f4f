// An owning reference to a COM object: releases it at the end, adds one when copied.
#pragma once

#include <unknwn.h>
#include <utility>

namespace launcher::test::standin {

template <class T> class ComRef {
public:
    ComRef() = default;
    // Takes a new reference of its own.
    explicit ComRef(T* object) : m_object(object) {
        if (m_object) {
            m_object->AddRef();
        }
    }
    ComRef(const ComRef& other) : ComRef(other.m_object) {}
    ComRef(ComRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ComRef& operator=(ComRef other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ComRef() { reset(); }

    // Adopts a reference the caller already owns (a fresh object, an out parameter).
    static ComRef adopt(T* object) {
        ComRef ref;
        ref.m_object = object;
        return ref;
    }

    void reset() {
        if (T* object = std::exchange(m_object, nullptr)) {
            object->Release();
        }
    }

    // For an out parameter: drops the current object first.
    T** put() {
        reset();
        return &m_object;
    }

    // A new reference for the caller, as a getter's out parameter hands it over.
    T* copy() const {
        if (m_object) {
            m_object->AddRef();
        }
        return m_object;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

} // namespace launcher::test::standin
