// What every stand-in object answers as an IUnknown: a thread-safe reference count and QueryInterface for
// one chain of interfaces (an interface and the ones it extends), the way the runtime's objects
// answer. Queries for anything else are logged, so a host that asks for a newer interface shows it.
#pragma once

#include "support/win32/webview2_standin/call_log.hpp"

#include <atomic>
#include <unknwn.h>

namespace launcher::test::standin {

// Interface is the most derived interface of the chain; ids are the IIDs of the whole chain.
template <class Interface, const IID&... ids> class ComObject : public Interface {
public:
    explicit ComObject(const char* name) : m_name(name) {}
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, IID_IUnknown) || (IsEqualIID(iid, ids) || ...)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        logUnansweredQuery(m_name, iid);
        return E_NOINTERFACE;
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

private:
    const char* m_name;
    std::atomic<ULONG> m_references{1};
};

} // namespace launcher::test::standin
