// CInlineFunction: a callable kept by value in a fixed room inside the object, never on the heap.
// The object road's steps are lambdas that capture a route, a node, an index and the gateway; a
// std::function holding one of them allocates on every call of the road. The callable must be
// trivially copyable (it captures pointers, references and plain values) and fit the room: both
// are checked when the code compiles. Empty when default-made or made from nullptr.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

template <typename TSignature, std::size_t Room = 48>
class CInlineFunction;

template <typename TResult, typename... TArguments, std::size_t Room>
class CInlineFunction<TResult(TArguments...), Room>
{
public:
    CInlineFunction() noexcept = default;
    CInlineFunction(std::nullptr_t) noexcept {} // NOLINT: empty like a std::function made from nullptr

    template <typename TCallable,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<TCallable>, CInlineFunction> &&
                                          std::is_invocable_r_v<TResult, const std::decay_t<TCallable>&,
                                                                TArguments...>>>
    CInlineFunction(TCallable&& callable) noexcept // NOLINT: converts like a std::function does
    {
        using TStored = std::decay_t<TCallable>;
        static_assert(sizeof(TStored) <= Room, "the callable captures more than the room holds");
        static_assert(alignof(TStored) <= kAlignment, "the callable needs a stricter alignment");
        static_assert(std::is_trivially_copyable_v<TStored> && std::is_trivially_destructible_v<TStored>,
                      "the callable must be copied byte by byte and need no destructor");
        ::new (static_cast<void*>(m_room)) TStored(std::forward<TCallable>(callable));
        m_call = [](const void* room, TArguments... arguments) -> TResult {
            const TStored& stored = *std::launder(static_cast<const TStored*>(room));
            return std::invoke(stored, std::forward<TArguments>(arguments)...);
        };
    }

    explicit operator bool() const noexcept { return m_call != nullptr; }

    TResult operator()(TArguments... arguments) const
    {
        return m_call(m_room, std::forward<TArguments>(arguments)...);
    }

private:
    static constexpr std::size_t kAlignment = alignof(void*);

    // Only the bytes of the callable stored are ever read: the rest is left as it is.
    alignas(kAlignment) unsigned char m_room[Room];
    TResult (*m_call)(const void*, TArguments...) = nullptr;
};
