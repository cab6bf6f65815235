// CFunctionRef: a reference to a callable for the time of one call, without copying the callable
// and without allocating. A std::function that holds a lambda with more than two captures
// allocates, and the gateways pass such lambdas down on every command. The callable must outlive
// the reference: take it as a parameter and call it, never keep it.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

template <typename TSignature>
class CFunctionRef;

template <typename TResult, typename... TArguments>
class CFunctionRef<TResult(TArguments...)>
{
public:
    template <typename TCallable,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<TCallable>, CFunctionRef> &&
                                          std::is_invocable_r_v<TResult, TCallable&, TArguments...>>>
    CFunctionRef(TCallable&& callable) noexcept // NOLINT: converts like a std::function does
        : m_callable(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          m_call([](void* target, TArguments... arguments) -> TResult {
              return (*static_cast<std::remove_reference_t<TCallable>*>(target))(
                  std::forward<TArguments>(arguments)...);
          })
    {
    }

    TResult operator()(TArguments... arguments) const
    {
        return m_call(m_callable, std::forward<TArguments>(arguments)...);
    }

private:
    void* m_callable;
    TResult (*m_call)(void*, TArguments...);
};
