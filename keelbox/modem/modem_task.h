#pragma once
// A lazily started coroutine that yields one value, so the modem procedures read as the
// sequences they are (write, wait, pause, write ...) while the engine under them only ever
// reacts to bytes, clock ticks and a cancel. An awaiting procedure is resumed when the awaited
// one returns; the owner of the outermost task starts it and reads its value once done.

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace keelbox {

template <typename T>
class ModemTask {
public:
    struct promise_type {
        std::optional<T> value;
        std::exception_ptr failure;
        std::coroutine_handle<> continuation;

        ModemTask get_return_object() {
            return ModemTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(
                std::coroutine_handle<promise_type> done) noexcept {
                std::coroutine_handle<> next = done.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_value(T v) { value = std::move(v); }
        void unhandled_exception() { failure = std::current_exception(); }
    };

    ModemTask() = default;
    ModemTask(ModemTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    ModemTask& operator=(ModemTask&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ModemTask(const ModemTask&) = delete;
    ModemTask& operator=(const ModemTask&) = delete;
    ~ModemTask() { Destroy(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return handle_ && handle_.done(); }

    // Runs the outermost task until its first suspension.
    void Start() { handle_.resume(); }
    // The value of a finished task; a failure inside it is thrown here.
    T Value() {
        if (handle_.promise().failure) std::rethrow_exception(handle_.promise().failure);
        return *handle_.promise().value;
    }

    // Awaiting a task runs it; the awaiting coroutine goes on with its value.
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        handle_.promise().continuation = awaiting;
        return handle_;
    }
    T await_resume() { return Value(); }

private:
    explicit ModemTask(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    void Destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

    std::coroutine_handle<promise_type> handle_;
};

}  // namespace keelbox
