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
            if (MayBe<T>(*child))
                if (auto typed = std::dynamic_pointer_cast<T>(child)) return typed;
        return nullptr;
    }

    /// Every direct child of kind T, in file order.
    template <class T> std::vector<std::shared_ptr<T>> GetChildren() const {
        std::vector<std::shared_ptr<T>> result;
        if constexpr (requires { T::Kind; })
            result.reserve(static_cast<std::size_t>(std::count_if(
                Children().begin(), Children().end(), [](const auto& child) { return MayBe<T>(*child); })));
        for (const auto& child : Children())
            if (MayBe<T>(*child))
                if (auto typed = std::dynamic_pointer_cast<T>(child)) result.push_back(std::move(typed));
        return result;
    }

    /// Every direct child whose `Type()` is `chunkType`, in file order.
    std::vector<std::shared_ptr<IChunk>> GetChildren(ChunkType chunkType) const {
        std::vector<std::shared_ptr<IChunk>> result;
        for (const auto& child : Children())
            if (child->Type() == chunkType) result.push_back(child);
        return result;
    }

private:
    /// False when `chunk` can not be a T: interfaces built for one kind name it as `Kind`, so the
    /// queries cast only the children of that kind (a cast that fails costs far more than one
    /// that succeeds, and a main chunk holds hundreds of children of other kinds).
    template <class T> static bool MayBe(const IChunk& chunk) {
        if constexpr (requires { T::Kind; })
            return chunk.Type() == T::Kind;
        else
            return true;
    }
};

} // namespace Pelmaro::Interfaces
