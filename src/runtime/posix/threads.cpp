/*
 * Runs work on a joined thread with a chosen stack size, and names or measures the calling thread
 * through pthread calls.
 */
#include "runtime/threads.hpp"

#include <cstring>
#include <pthread.h>

namespace launcher::runtime {

namespace {

void* runWork(void* argument) {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
}

} // namespace

void nameCurrentThread(const char* name) {
    (void)pthread_setname_np(pthread_self(), name); // a name too long is refused, which does no harm
}

std::expected<void, std::string> runOnThreadWithStack(std::size_t stackSize,
                                                      const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int result = pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread{};
    if (result == 0) {
        // The thread gets only the address of `work`, which stays valid because the caller waits
        // in pthread_join below.
        result = pthread_create(&thread, &attributes, runWork, const_cast<std::function<void()>*>(&work));
    }
    pthread_attr_destroy(&attributes);
    // Pthread calls return the error number instead of setting errno. A refused stack size ends
    // here too, with no thread made.
    if (result != 0) {
        return std::unexpected(std::string(std::strerror(result)));
    }
    pthread_join(thread, nullptr);
    return {};
}

std::size_t currentThreadStackSize() {
    pthread_attr_t attributes;
    // The attributes are filled only on success, so the early return has nothing to destroy.
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return 0;
    }
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

} // namespace launcher::runtime
