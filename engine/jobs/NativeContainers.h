#pragma once
// Job buffers. A NativeArray<T> / NativeList<T> is a handle to a block of memory of one allocator
// kind: copies of the handle share the block (a job struct copied into the scheduler still writes
// the buffers its owner reads), and Dispose() releases the block exactly once, whichever copy calls
// it and however often. Live blocks are counted per allocator kind so tests can prove nothing leaks.
//
//   engine::NativeArray<int> counts(64, engine::Allocator::TempJob);   // zero-filled
//   auto handle = engine::jobs::Schedule(job, 64);
//   handle.Complete();
//   counts.Dispose();
//   EXPECT_EQ(engine::JobAllocations::Live(engine::Allocator::TempJob), 0);
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>

namespace engine {

/// Allocator kinds; they differ only in bookkeeping (each is counted on its own).
enum class Allocator { Temp = 0, TempJob = 1, Persistent = 2 };

/// Live-block counters per allocator kind.
class JobAllocations {
public:
    static long Live(Allocator kind) { return counters()[static_cast<int>(kind)].load(); }
    static long LiveTotal() {
        return Live(Allocator::Temp) + Live(Allocator::TempJob) + Live(Allocator::Persistent);
    }

private:
    template <class> friend class NativeArray;
    template <class> friend class NativeList;
    static std::atomic<long>* counters() {
        static std::atomic<long> values[3];
        return values;
    }
    static void Add(Allocator kind, long delta) { counters()[static_cast<int>(kind)] += delta; }
};

namespace detail {
/// The shared memory block behind a container handle. Trivially copyable element types only:
/// job buffers hold plain records.
struct NativeBlock {
    void* data = nullptr;
    std::size_t length = 0;   // elements in use
    std::size_t capacity = 0; // elements allocated
    std::size_t bytes = 0;    // bytes allocated
    Allocator kind = Allocator::Temp;
    bool disposed = false;
};
/// Keeps a few large freed blocks for the next allocation of about the same size. Big job buffers
/// (a mesher's cell grid, a mesh's vertex lists) are made and dropped once per build; handing a
/// released block straight back to the system makes the next build page-fault every page afresh,
/// which costs more than the work itself.
class BlockCache {
public:
    static constexpr std::size_t MinBytes = std::size_t(1) << 20;  ///< smaller blocks go to malloc
    static constexpr std::size_t MaxHeld = std::size_t(128) << 20; ///< bytes kept at most
    // Beyond that, one block larger than MaxHeld is kept on its own: a mesher's quad buffer for a
    // 128^3 grid is sized for three quads a cell (hundreds of MB) but only its first few MB are ever
    // written, which is all it holds of the memory; without it every rebuild maps it afresh.

    /// A block of at least `bytes` (and at most twice that) and its size, or null when none is kept.
    static void* Take(std::size_t bytes, std::size_t& size) {
        if (bytes < MinBytes) return nullptr;
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.oversize.data && s.oversize.bytes >= bytes && s.oversize.bytes / 2 <= bytes) {
            void* data = s.oversize.data;
            size = s.oversize.bytes;
            s.oversize = {};
            return data;
        }
        for (Slot& slot : s.slots) {
            if (slot.data && slot.bytes >= bytes && slot.bytes / 2 <= bytes) {
                void* data = slot.data;
                size = slot.bytes;
                s.held -= slot.bytes;
                slot = {};
                return data;
            }
        }
        return nullptr;
    }
    /// Frees `data` or keeps it for a later Take.
    static void Give(void* data, std::size_t bytes) {
        if (!data) return;
        if (bytes < MinBytes) {
            std::free(data);
            return;
        }
        State& s = state();
        if (bytes > MaxHeld) {
            void* replaced = nullptr;
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                replaced = s.oversize.data;
                s.oversize = {data, bytes};
            }
            std::free(replaced);
            return;
        }
        void* evicted[4] = {};
        int evictions = 0;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            // The newest block replaces the oldest ones: a build of another size must not find the
            // cache filled for good with blocks it cannot use.
            Slot* free = nullptr;
            for (Slot& slot : s.slots)
                if (!slot.data) free = &slot;
            while (!free || s.held + bytes > MaxHeld) {
                Slot& old = s.slots[s.next];
                s.next = (s.next + 1) % 4;
                if (!old.data) continue;
                evicted[evictions++] = old.data;
                s.held -= old.bytes;
                old = {};
                free = &old;
            }
            *free = {data, bytes};
            s.held += bytes;
        }
        for (int k = 0; k < evictions; ++k) std::free(evicted[k]);
    }

    /// Frees every block kept (at a scene change: the next level's first builds may be of other sizes).
    static void ReleaseAll() {
        State& s = state();
        Slot taken[5];
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            for (int k = 0; k < 4; ++k) {
                taken[k] = s.slots[k];
                s.slots[k] = {};
            }
            taken[4] = s.oversize;
            s.oversize = {};
            s.held = 0;
        }
        for (Slot& slot : taken) std::free(slot.data);
    }

private:
    struct Slot {
        void* data = nullptr;
        std::size_t bytes = 0;
    };
    struct State {
        std::mutex mutex;
        Slot slots[4];
        Slot oversize; ///< the one block above MaxHeld
        std::size_t held = 0;
        int next = 0;
        ~State() {
            for (Slot& slot : slots) std::free(slot.data);
            std::free(oversize.data);
        }
    };
    static State& state() {
        static State s;
        return s;
    }
};
} // namespace detail

/// Tag for job buffers whose every element the caller writes right away.
struct Uninitialized {};

template <class T> class NativeArray {
    static_assert(std::is_trivially_copyable_v<T>, "job buffers hold plain records");

public:
    NativeArray() = default;
    NativeArray(int length, Allocator kind) : block(std::make_shared<detail::NativeBlock>()) {
        if (length < 0) throw std::length_error("NativeArray length must not be negative");
        block->kind = kind;
        block->length = block->capacity = static_cast<std::size_t>(length);
        // Fresh zero pages cost nothing until touched, and a buffer sized for the worst case is
        // mostly never touched: clearing a kept block would be slower, so this path never reuses.
        block->data = std::calloc(std::max<std::size_t>(block->capacity, 1), sizeof(T));
        if (!block->data) throw std::bad_alloc();
        block->bytes = std::max<std::size_t>(block->capacity, 1) * sizeof(T);
        JobAllocations::Add(kind, 1);
    }
    /// `length` elements left unset, for a producer that writes every one of them before any read.
    NativeArray(int length, Allocator kind, Uninitialized) : block(std::make_shared<detail::NativeBlock>()) {
        if (length < 0) throw std::length_error("NativeArray length must not be negative");
        block->kind = kind;
        block->length = block->capacity = static_cast<std::size_t>(length);
        const std::size_t bytes = std::max<std::size_t>(block->capacity, 1) * sizeof(T);
        std::size_t kept = 0;
        if (void* reused = detail::BlockCache::Take(bytes, kept)) {
            Adopt(reused, kept);
        } else {
            block->data = std::malloc(bytes);
            if (!block->data) throw std::bad_alloc();
            block->bytes = bytes;
        }
        JobAllocations::Add(kind, 1);
    }

    /// True while the block exists and has not been disposed.
    bool IsCreated() const { return block && !block->disposed; }
    int Length() const { return IsCreated() ? static_cast<int>(block->length) : 0; }
    T* Data() const { return IsCreated() ? static_cast<T*>(block->data) : nullptr; }
    T& operator[](int index) const { return static_cast<T*>(block->data)[index]; }
    std::span<T> AsSpan() const { return {Data(), static_cast<std::size_t>(Length())}; }
    T* begin() const { return Data(); }
    T* end() const { return Data() + Length(); }

    /// Releases the block for every copy of this handle; later calls do nothing.
    void Dispose() {
        if (!block || block->disposed) return;
        detail::BlockCache::Give(block->data, block->bytes);
        block->data = nullptr;
        block->disposed = true;
        JobAllocations::Add(block->kind, -1);
    }

private:
    void Adopt(void* data, std::size_t bytes) {
        block->data = data;
        block->bytes = bytes;
    }
    std::shared_ptr<detail::NativeBlock> block;
};

template <class T> class NativeList {
    static_assert(std::is_trivially_copyable_v<T>, "job buffers hold plain records");

public:
    NativeList() = default;
    explicit NativeList(Allocator kind, int initialCapacity = 0)
        : block(std::make_shared<detail::NativeBlock>()) {
        block->kind = kind;
        Reserve(std::max(initialCapacity, 1));
        JobAllocations::Add(kind, 1);
    }

    bool IsCreated() const { return block && !block->disposed; }
    int Length() const { return IsCreated() ? static_cast<int>(block->length) : 0; }
    int Capacity() const { return IsCreated() ? static_cast<int>(block->capacity) : 0; }
    T* Data() const { return IsCreated() ? static_cast<T*>(block->data) : nullptr; }
    T& operator[](int index) const { return static_cast<T*>(block->data)[index]; }
    std::span<T> AsSpan() const { return {Data(), static_cast<std::size_t>(Length())}; }
    T* begin() const { return Data(); }
    T* end() const { return Data() + Length(); }

    void Add(const T& value) {
        if (block->length == block->capacity) Reserve(static_cast<int>(block->capacity * 2));
        static_cast<T*>(block->data)[block->length++] = value;
    }
    void AddRange(std::span<const T> values) {
        if (block->length + values.size() > block->capacity)
            Reserve(static_cast<int>(std::max(block->capacity * 2, block->length + values.size())));
        std::memcpy(static_cast<T*>(block->data) + block->length, values.data(), values.size_bytes());
        block->length += values.size();
    }
    /// Sets the length; new elements are zero.
    void Resize(int length) {
        if (length < 0) throw std::length_error("NativeList length must not be negative");
        if (static_cast<std::size_t>(length) > block->capacity) Reserve(length);
        if (static_cast<std::size_t>(length) > block->length)
            std::memset(static_cast<T*>(block->data) + block->length, 0,
                        (length - block->length) * sizeof(T));
        block->length = static_cast<std::size_t>(length);
    }
    /// Sets the length without clearing new elements: for job code that writes every one of them
    /// right away (clearing first would write the memory twice).
    void ResizeUninitialized(int length) {
        if (length < 0) throw std::length_error("NativeList length must not be negative");
        if (static_cast<std::size_t>(length) > block->capacity)
            Reserve(static_cast<int>(
                std::max<std::size_t>(block->capacity * 2, static_cast<std::size_t>(length))));
        block->length = static_cast<std::size_t>(length);
    }
    /// Grows the capacity; elements past the length stay unset until added or resized into.
    void Reserve(int capacity) {
        if (static_cast<std::size_t>(capacity) <= block->capacity) return;
        const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(T);
        std::size_t kept = 0;
        if (void* reused = detail::BlockCache::Take(bytes, kept)) {
            if (block->length) std::memcpy(reused, block->data, block->length * sizeof(T));
            detail::BlockCache::Give(block->data, block->bytes);
            block->data = reused;
            block->bytes = kept;
            block->capacity = kept / sizeof(T);
            return;
        }
        void* grown = std::realloc(block->data, bytes);
        if (!grown) throw std::bad_alloc();
        block->data = grown;
        block->bytes = bytes;
        block->capacity = static_cast<std::size_t>(capacity);
    }
    void Clear() { block->length = 0; }

    void Dispose() {
        if (!block || block->disposed) return;
        detail::BlockCache::Give(block->data, block->bytes);
        block->data = nullptr;
        block->disposed = true;
        JobAllocations::Add(block->kind, -1);
    }

private:
    std::shared_ptr<detail::NativeBlock> block;
};

} // namespace engine
