#pragma once
// The standard allocator, except that value-initialising an element writes
// nothing: a vector of it grows without a pass that fills the new elements,
// which then hold whatever their memory holds until the caller writes them.
// Only for trivially copyable values, written before they are read (a copy
// that fills the whole vector, say). Elements constructed from arguments
// are constructed as usual.

#include <memory>
#include <type_traits>
#include <utility>

namespace Vexil3 {

template <typename T>
class UninitialisedAllocator : public std::allocator<T> {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "an element left unwritten must be a trivially copyable value");

public:
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };

    UninitialisedAllocator() noexcept = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        std::construct_at(place, std::forward<Args>(args)...);
    }
};

}  // namespace Vexil3
