#pragma once
// A value or an error: the return type of every fallible step in the shell and the speech server.
// The interface is std::expected's (C++23), which g++ 12 does not have in C++20.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace corvina {

// The failure side of a Result, as std::unexpected, and the one way to spell a failure:
// `return Error{"what went wrong"};`, or with an error type of its own, `return Error{SpeechError{...}}`.
template <class E>
struct Error {
    E error;
};

template <class E>
Error(E) -> Error<E>;
Error(const char*) -> Error<std::string>;

template <class T, class E = std::string>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    template <class F>
    Result(Error<F> failure) : m_state(std::in_place_index<1>, std::move(failure.error)) {}

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const& { return std::get<1>(m_state); }
    E&& error() && { return std::get<1>(std::move(m_state)); }

private:
    std::variant<T, E> m_state;
};

// A step that gives nothing back but can fail; `return {};` is its success.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <class F>
    Result(Error<F> failure) : m_error(std::in_place, std::move(failure.error)) {}

    bool has_value() const { return !m_error; }
    explicit operator bool() const { return has_value(); }
    void value() const {}

    const E& error() const& { return *m_error; }
    E&& error() && { return std::move(*m_error); }

private:
    std::optional<E> m_error;
};

} // namespace corvina

// The value of a Result, or, when it holds an error, a return of that error from the enclosing function (whose
// Result takes the error as it is, or converts it). A GNU statement expression, which g++ and clang know; the
// value is taken by move. Not for coroutines, which return with co_return.
#define TRY(expression)                                                                                    \
    __extension__({                                                                                        \
        auto corvina_try_result = (expression);                                                            \
        if (!corvina_try_result) return ::corvina::Error{std::move(corvina_try_result).error()};           \
        std::move(corvina_try_result).value();                                                             \
    })
