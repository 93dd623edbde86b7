#pragma once
// A chunk of a VOX file: its kind, its own copy of the content bytes, and its child chunks in
// file order. The whole tree is parsed when the chunk is built and never changes afterwards.
//
//   std::shared_ptr<Pelmaro::Interfaces::IPaletteChunk> rgba =
//   main->GetChild<Pelmaro::Interfaces::IPaletteChunk>(); for (const auto& size :
//   main->GetChildren(Pelmaro::ChunkType::Size)) ...
#include "vox_format/ChunkType.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Pelmaro::Interfaces {

class IChunk {
public:
    virtual ~IChunk() = default;

    /// The chunk's kind.
    virtual ChunkType Type() const = 0;
    /// A copy of the chunk's content bytes (N of them).
    virtual const std::vector<std::uint8_t>& Content() const = 0;
    /// The child chunks, in file order.
    virtual const std::vector<std::shared_ptr<IChunk>>& Children() const = 0;
    /// Header, content and children together, in bytes.
    virtual std::int32_t TotalBytes() const = 0;
    /// "Id: Kind, Content Length: N, Children Length: C" (C counts child chunks).
    virtual std::string ToString() const = 0;

    /// The first direct child of kind T, or null.
    template <class T> std::shared_ptr<T> GetChild() const {
        for (const auto& child : Children())
            if (auto typed = As<T>(child)) return typed;
        return nullptr;
    }

    /// Every direct child of kind T, in file order.
    template <class T> std::vector<std::shared_ptr<T>> GetChildren() const {
        std::vector<std::shared_ptr<T>> result;
        if constexpr (requires { T::Kind; })
            result.reserve(static_cast<std::size_t>(
                std::count_if(Children().begin(), Children().end(),
                              [](const auto& child) { return child->Type() == T::Kind; })));
        for (const auto& child : Children())
            if (auto typed = As<T>(child)) result.push_back(std::move(typed));
        return result;
    }

    /// Every direct child whose `Type()` is `chunkType`, in file order.
    std::vector<std::shared_ptr<IChunk>> GetChildren(ChunkType chunkType) const {
        std::vector<std::shared_ptr<IChunk>> result;
        for (const auto& child : Children())
            if (child->Type() == chunkType) result.push_back(child);
        return result;
    }

    /// `child` as a T, or null: the child queries' own test, for code that sorts children of
    /// several kinds in one pass. Interfaces built for one kind name it as `Kind` and are found
    /// through KindInterface; any other (INodeChunk) is looked for with a cast.
    template <class T> static std::shared_ptr<T> As(const std::shared_ptr<IChunk>& child) {
        if constexpr (requires { T::Kind; }) {
            if (child->Type() != T::Kind) return nullptr;
            void* typed = child->KindInterface(T::Kind);
            return typed ? std::shared_ptr<T>(child, static_cast<T*>(typed)) : nullptr;
        } else {
            return std::dynamic_pointer_cast<T>(child);
        }
    }

protected:
    /// This chunk as the interface that chunks of `kind` are read through (`ISizeChunk` for
    /// `ChunkType::Size`, ...), or null when it is not one: a plain chunk, or another kind. Each
    /// typed chunk class answers for its own kind, so child queries hand out typed children without
    /// a dynamic_cast through the virtual bases (which costs more than the rest of a small read).
    virtual void* KindInterface(ChunkType kind) {
        (void)kind;
        return nullptr;
    }
};

} // namespace Pelmaro::Interfaces
