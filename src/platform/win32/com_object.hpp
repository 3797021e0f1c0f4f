// A COM object written here: reference counting and QueryInterface over the interfaces it lists.
#pragma once

#include "platform/win32/com_pointer.hpp"

#include <atomic>
#include <utility>
#include <windows.h>

namespace launcher::platform::win32 {

// `Interfaces` are the interfaces the object implements (each derived from IUnknown); the object
// answers QueryInterface for each of them and for IUnknown, and asks `queryOther` about any other
// identifier. Made with `new`, it deletes itself when the last reference goes.
template <typename... Interfaces> class ComObject : public Interfaces... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (id == __uuidof(IUnknown)) {
            *object = static_cast<IUnknown*>(static_cast<FirstInterface*>(this));
        } else {
            ((id == __uuidof(Interfaces) && *object == nullptr ? (*object = static_cast<Interfaces*>(this))
                                                               : nullptr),
             ...);
        }
        if (*object == nullptr) {
            *object = queryOther(id);
        }
        if (*object == nullptr) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    virtual ~ComObject() = default;

    // The interface for an identifier none of `Interfaces` has (one a listed interface extends, say),
    // or null when the object has none. Called with no reference taken; QueryInterface adds it.
    virtual void* queryOther(REFIID) { return nullptr; }

private:
    template <typename First, typename...> struct First_ {
        using Type = First;
    };
    using FirstInterface = typename First_<Interfaces...>::Type;

    std::atomic<ULONG> m_references{1};
};

// A completion or event handler of `Interface` whose Invoke calls `function` with its arguments.
template <typename Interface, typename Function, typename Method = decltype(&Interface::Invoke)>
class Handler;

template <typename Interface, typename Function, typename... Args>
class Handler<Interface, Function, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public ComObject<Interface> {
public:
    explicit Handler(Function function) : m_function(std::move(function)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_function(args...); }

private:
    Function m_function;
};

// A new handler, owned by the returned pointer.
template <typename Interface, typename Function> ComPointer<Interface> makeHandler(Function function) {
    return ComPointer<Interface>::adopt(new Handler<Interface, Function>(std::move(function)));
}

} // namespace launcher::platform::win32
