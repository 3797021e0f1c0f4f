#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>

namespace launcher::test {

// Catches the one answer of an asynchronous call: pass callback() as the call's callback, then
// get() waits for it. The wait is bounded only so that a broken test fails instead of hanging.
template <class T> class AsyncResult {
public:
    AsyncResult() : m_promise(std::make_shared<std::promise<T>>()), m_future(m_promise->get_future()) {}

    auto callback() {
        return [promise = m_promise](T value) { promise->set_value(std::move(value)); };
    }

    bool ready() const { return m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

    T get() {
        if (m_future.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
            throw std::runtime_error("no answer came");
        }
        return m_future.get();
    }

private:
    std::shared_ptr<std::promise<T>> m_promise;
    std::future<T> m_future;
};

} // namespace launcher::test
