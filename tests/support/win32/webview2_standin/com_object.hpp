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

// Interface is the most derived interface of the chain; ids are the IIDs of the whole chain.
template <class Interface, const IID&... ids> class ComObject : public platform::win32::ComObject<Interface> {
public:
    explicit ComObject(const char* name) : m_name(name) {}

protected:
    void* queryOther(REFIID iid) override {
        if ((IsEqualIID(iid, ids) || ...)) {
            return static_cast<Interface*>(this);
        }
        logUnansweredQuery(m_name, iid);
        return nullptr;
    }

private:
    const char* m_name;
};

} // namespace launcher::test::standin
