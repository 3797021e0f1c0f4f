// The host's completion and event handlers: a COM object around a function, as the WebView2
// samples make them with WRL's Callback.
#pragma once

#include "support/win32/webview2_standin/com_ref.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <atomic>
#include <functional>

namespace launcher::test {

// Declared without a body: a signature that does not return `HRESULT` finds no matching
// specialization and fails to compile.
template <class Interface, const IID& iid, class Signature> class Callback;

template <class Interface, const IID& iid, class... Args>
class Callback<Interface, iid, HRESULT(Args...)> final : public Interface {
public:
    explicit Callback(std::function<HRESULT(Args...)> function) : m_function(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** object) override {
        if (IsEqualIID(wanted, IID_IUnknown) || IsEqualIID(wanted, iid)) {
            *object = static_cast<Interface*>(this);
            // The caller receives its own reference and has to release it.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because the member is gone once `delete this` has run.
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_function(args...); }

private:
    std::function<HRESULT(Args...)> m_function;
    // Starts at one for the creator. `makeCallback` hands that reference to its `ComRef`.
    std::atomic<ULONG> m_references{1};
};

template <class Method> struct InvokeSignature;

// Takes the parameter list from the type of `Invoke`: `HRESULT (I::*)(A*, B*)` yields `HRESULT(A*,
// B*)`, so callers need not spell it out.
template <class Interface, class... Args> struct InvokeSignature<HRESULT (Interface::*)(Args...)> {
    using Type = HRESULT(Args...);
};

// makeCallback<ICoreWebView2NavigationStartingEventHandler, IID_...>([](ICoreWebView2*, Args*) {...})
template <class Interface, const IID& iid, class Function>
standin::ComRef<Interface> makeCallback(Function function) {
    using Signature = typename InvokeSignature<decltype(&Interface::Invoke)>::Type;
    // `adopt` takes over the initial reference without adding one. With an extra `AddRef` the
    // count would stay at one after the last release and the object would leak.
    return standin::ComRef<Interface>::adopt(new Callback<Interface, iid, Signature>(std::move(function)));
}

} // namespace launcher::test
