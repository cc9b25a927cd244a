#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace QEL
{
/** The memory of one processor's large stores (a reverb engine's delay lines and diffusers), taken from mappings of
    its own rather than the C library's heap. When the arena goes, unmapping them gives every page back to the system
    at once, while no other thread's allocation waits on it and nothing else of the process's heap moves.

    Blocks are cut one after the other from the current mapping; a block that does not fit maps another, twice the
    size of the last (only the pages written to are held in memory). A released block gives back the whole pages it
    covers, with those it shares with released neighbours, and its addresses are not used again, so a store sized twice
   (built, then prepared for another rate) holds only its last size.

    Any thread but the audio thread: allocating and releasing call the system and take a lock. */
class PageArena
{
public:
    /** Bytes of the first mapping. */
    static constexpr std::size_t firstMappingBytes = std::size_t (4) << 20;
    /** The largest a mapping grows by doubling (a larger block maps its own size). */
    static constexpr std::size_t largestMappingBytes = std::size_t (64) << 20;
    /** Every block starts on a cache line. */
    static constexpr std::size_t blockAlignment = 64;

    /** One mapping of the arena. */
    struct Mapping
    {
        char* begin = nullptr;
        std::size_t bytes = 0;
    };

    PageArena() = default;
    /** Unmaps every mapping: every block goes with it. */
    ~PageArena();
    PageArena (const PageArena&) = delete;
    PageArena& operator= (const PageArena&) = delete;

    /** A block of `bytes` aligned to `alignment` (a power of two, at most a page) and to a cache line; maps more
        when the current mapping is full. Throws std::bad_alloc when the system gives no memory. */
    void* allocate (std::size_t bytes, std::size_t alignment = blockAlignment);
    /** A block allocated here is no longer used: the whole pages inside it go back to the system, unless
        keepReleasedPages was called. */
    void release (void* block, std::size_t bytes) noexcept;
    /** Blocks released from now on keep their pages until the arena unmaps them all: for the owner's destructor,
        whose members release their blocks one by one just before the arena goes. */
    void keepReleasedPages() noexcept;

    /** True when p lies in one of the arena's mappings. */
    bool owns (const void* p) const noexcept;
    /** The arena's mappings, in the order they were made (for tests and benchmarks). */
    std::vector<Mapping> getMappings() const;
    /** Bytes of all the mappings. */
    std::size_t getMappedBytes() const noexcept;
    /** Bytes of the mappings' pages held in memory now. */
    std::size_t getResidentBytes() const noexcept;

private:
    void mapAtLeast (std::size_t bytes);

    mutable std::mutex lock;
    std::vector<Mapping> mappings;
    /** Runs of released blocks, joined where they meet: first byte to the byte after the run. */
    std::map<char*, char*> released;
    char* next = nullptr;
    char* end = nullptr;
    std::size_t nextMappingBytes = firstMappingBytes;
    bool keepPages = false;
};

/** A standard allocator over a PageArena, or over the ordinary heap when it has none (a store built on its own, as
    in tests). Containers with it keep their blocks in their arena when assigned from another. */
template <typename T> class ArenaAllocator
{
public:
    using value_type = T;
    using is_always_equal = std::false_type;

    /** Allocates from the heap. */
    ArenaAllocator() noexcept = default;
    /** Allocates from `memory`, or from the heap when it is nullptr. */
    explicit ArenaAllocator (PageArena* memory) noexcept : arena (memory) {}
    template <typename U> ArenaAllocator (const ArenaAllocator<U>& other) noexcept : arena (other.getArena()) {}

    T* allocate (std::size_t n)
    {
        if (arena == nullptr)
            return std::allocator<T>().allocate (n);
        return static_cast<T*> (arena->allocate (n * sizeof (T), alignof (T)));
    }

    void deallocate (T* p, std::size_t n) noexcept
    {
        if (arena == nullptr)
            std::allocator<T>().deallocate (p, n);
        else
            arena->release (p, n * sizeof (T));
    }

    /** The arena allocated from, nullptr for the heap. */
    PageArena* getArena() const noexcept { return arena; }

    template <typename U> bool operator== (const ArenaAllocator<U>& other) const noexcept
    {
        return arena == other.getArena();
    }
    template <typename U> bool operator!= (const ArenaAllocator<U>& other) const noexcept
    {
        return arena != other.getArena();
    }

private:
    PageArena* arena = nullptr;
};

/** A vector whose elements live in a PageArena (or in the heap, given none). */
template <typename T> using ArenaVector = std::vector<T, ArenaAllocator<T>>;

/** Destroys an object made by makeInArena and gives its block back. */
template <typename T> struct ArenaDeleter
{
    ArenaAllocator<T> allocator;

    void operator() (T* object) const noexcept
    {
        object->~T();
        ArenaAllocator<T> (allocator).deallocate (object, 1);
    }
};

/** An object owned alone whose block lives in a PageArena (or in the heap, given none). */
template <typename T> using ArenaPtr = std::unique_ptr<T, ArenaDeleter<T>>;

/** A new T made from `args` in `memory` (the heap when nullptr). */
template <typename T, typename... Args> ArenaPtr<T> makeInArena (PageArena* memory, Args&&... args)
{
    ArenaAllocator<T> allocator (memory);
    T* block = allocator.allocate (1);
    try
    {
        return ArenaPtr<T> (new (block) T (std::forward<Args> (args)...), ArenaDeleter<T> { allocator });
    }
    catch (...)
    {
        allocator.deallocate (block, 1);
        throw;
    }
}
} // namespace QEL
