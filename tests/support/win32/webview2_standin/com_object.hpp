// What every stand-in object answers as an IUnknown: the shared COM object, answering QueryInterface
// for one chain of interfaces (an interface and the ones it extends) with the most derived one, the
// way the runtime's objects answer. Queries for anything else are logged, so a host that asks for a
// newer interface shows it.
#pragma once

#include "platform/win32/com_object.hpp"
#include "platform/win32/com_pointer.hpp"
#include "support/win32/webview2_standin/call_log.hpp"

#include <unknwn.h>

namespace launcher::test::standin {

using platform::win32::ComPointer;

// Whether the test's runtime is too old to have the interface (see configuration.hpp).
bool runtimeLacks(REFIID iid);

// Interface is the most derived interface of the chain; ids are the IIDs of the whole chain, the most
// derived first. A runtime that lacks one of them lacks the ones before it, which extend it.
template <class Interface, const IID&... ids> class ComObject : public platform::win32::ComObject<Interface> {
public:
    explicit ComObject(const char* name) : m_name(name) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object != nullptr && lacked(iid)) {
            *object = nullptr;
            logUnansweredQuery(m_name, iid); // as an older runtime leaves it
            return E_NOINTERFACE;
        }
        return platform::win32::ComObject<Interface>::QueryInterface(iid, object);
    }

protected:
    void* queryOther(REFIID iid) override {
        if ((IsEqualIID(iid, ids) || ...)) {
            return static_cast<Interface*>(this);
        }
        logUnansweredQuery(m_name, iid);
        return nullptr;
    }

private:
    // The interface, or one it extends, is one the test's runtime lacks.
    static bool lacked(REFIID iid) {
        bool inChain = false;
        return ((inChain = inChain || IsEqualIID(iid, ids), inChain && runtimeLacks(ids)) || ...);
    }

    const char* m_name;
};

} // namespace launcher::test::standin
