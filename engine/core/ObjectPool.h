#pragma once
// A pool of reusable items (audio players, particle effects, bullets): Get hands out an idle item or
// makes a new one, Release puts it back. Playing an effect then costs no object creation in the
// common case. The pool never limits how many items are in use; `maxSize` only caps how many idle
// ones it keeps, and an item released into a full pool is handed to the destroy action instead.
//
//   engine::ObjectPool<engine::Ref<engine::AudioSource>> pool(
//       [&] { return engine::Ref<engine::AudioSource>(MakeSource()); },
//       [](auto& s) { s->gameObject().SetActive(true); },   // on get
//       [](auto& s) { s->gameObject().SetActive(false); },  // on release
//       [](auto& s) { engine::Destroy(&s->gameObject()); }, // on destroy
//       true, 4, 8);
//   auto source = pool.Get();
//   pool.Release(source);
//
// The pool does not own its items' lifetime: destroying the pool leaves them alone (scene objects
// go with their scene); call Clear() to hand the idle ones to the destroy action.
#include "engine/core/Log.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class T> class ObjectPool {
public:
    using CreateAction = std::function<T()>;
    using ItemAction = std::function<void(T&)>;

    /// `defaultCapacity` reserves room for that many idle items; `maxSize` is the most idle items
    /// kept (0 keeps none). With `collectionCheck`, releasing an item that is already idle is refused.
    explicit ObjectPool(CreateAction createFunc, ItemAction actionOnGet = {}, ItemAction actionOnRelease = {},
                        ItemAction actionOnDestroy = {}, bool collectionCheck = true,
                        int defaultCapacity = 10, int maxSize = 10000)
        : create(std::move(createFunc)), onGet(std::move(actionOnGet)), onRelease(std::move(actionOnRelease)),
          onDestroy(std::move(actionOnDestroy)), check(collectionCheck), maximum(std::max(0, maxSize)) {
        idle.reserve(static_cast<std::size_t>(std::max(0, defaultCapacity)));
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    /// An idle item (the most recently released one) or, when none is idle, a newly created one.
    T Get() {
        T item;
        if (idle.empty()) {
            item = create();
            ++countAll;
        } else {
            item = std::move(idle.back());
            idle.pop_back();
        }
        if (onGet) onGet(item);
        return item;
    }

    /// Returns an item to the pool; beyond `maxSize` idle items it is destroyed instead. Returns
    /// false (with an error log) when the collection check finds the item already idle.
    bool Release(T item) {
        if (check && std::find(idle.begin(), idle.end(), item) != idle.end()) {
            Log::Error("Trying to release an object that has already been released to the pool.");
            return false;
        }
        if (onRelease) onRelease(item);
        if (static_cast<int>(idle.size()) < maximum) {
            idle.push_back(std::move(item));
        } else {
            --countAll;
            if (onDestroy) onDestroy(item);
        }
        return true;
    }

    /// Destroys every idle item; items in use are forgotten by the counts.
    void Clear() {
        std::vector<T> doomed = std::move(idle);
        idle.clear();
        if (onDestroy)
            for (T& item : doomed) onDestroy(item);
        countAll = 0;
    }

    /// Items made by the pool and not destroyed by it, idle or in use.
    int CountAll() const { return countAll; }
    /// Items handed out and not yet released.
    int CountActive() const { return countAll - CountInactive(); }
    /// Items waiting in the pool.
    int CountInactive() const { return static_cast<int>(idle.size()); }

private:
    CreateAction create;
    ItemAction onGet;
    ItemAction onRelease;
    ItemAction onDestroy;
    bool check;
    int maximum;
    int countAll = 0;
    std::vector<T> idle;
};

} // namespace engine
