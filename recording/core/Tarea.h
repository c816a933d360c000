#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace recording
{

/// A step of the recorder written as a coroutine: it runs when it is awaited (or started),
/// suspends at every exchange with the sign, and resumes when the answer or the time-out
/// comes, from the event loop; its caller resumes when it returns. So a recording reads as
/// the sequence of exchanges it is, while nothing ever waits inside an event handler.
template <typename T> class Tarea
{
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct Base {
        std::coroutine_handle<> continuacion;

        std::suspend_always initial_suspend() noexcept { return {}; }
        struct AlTerminar {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept
            {
                const auto siguiente = h.promise().continuacion;
                return siguiente ? siguiente : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        AlTerminar final_suspend() noexcept { return {}; }
        void unhandled_exception() { std::terminate(); }
    };
    struct promise_type : Base {
        T valor{};
        Tarea get_return_object() { return Tarea(Handle::from_promise(*this)); }
        void return_value(T v) { valor = std::move(v); }
    };

    Tarea() = default;
    Tarea(Tarea &&otra) noexcept : m_h(std::exchange(otra.m_h, {})) {}
    Tarea &operator=(Tarea &&otra) noexcept
    {
        if (this != &otra) {
            destruir();
            m_h = std::exchange(otra.m_h, {});
        }
        return *this;
    }
    ~Tarea() { destruir(); }

    /// Runs it from the top, as the outermost step; it goes on by itself from then on.
    void empezar() { m_h.resume(); }
    bool terminada() const { return !m_h || m_h.done(); }
    const T &valor() const { return m_h.promise().valor; }

    // Awaited by another step: it runs, and its caller goes on with its value.
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> quien) noexcept
    {
        m_h.promise().continuacion = quien;
        return m_h;
    }
    T await_resume() { return std::move(m_h.promise().valor); }

private:
    explicit Tarea(Handle h) : m_h(h) {}
    void destruir()
    {
        if (m_h)
            m_h.destroy();
        m_h = {};
    }

    Handle m_h;
};

} // namespace recording
