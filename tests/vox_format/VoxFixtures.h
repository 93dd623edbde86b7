/*
 * Builds chunk and file bytes through Pelmaro::ByteWriter. The chunk builders write their fields
 * in file order and hand the result to Chunk; File joins finished chunks in the order given and
 * wraps them with the version. Nothing here checks that the pieces agree, so a test can leave out
 * a palette or a voxel list on purpose. ExpectError stands apart: it runs a call that must fail
 * and checks the error.
 */
#pragma once
// Small builders for hand-made VOX bytes, so each test shows the exact file it reads.
//
//   auto file = vox_test::File({vox_test::Size(2, 2, 2), vox_test::Xyzi({{0, 0, 0, 1}}), vox_test::Rgba()});
#include "vox_format/ByteWriter.h"
#include "vox_format/Exceptions/VoxException.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vox_test {

using Bytes = std::vector<std::uint8_t>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

inline Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes Chunk(const std::string& id, const Bytes& content = {}, const Bytes& children = {}) {
    return Pelmaro::ByteWriter::Chunk(id, content, children);
}

/// "VOX ", version, MAIN holding `children`.
inline Bytes File(const std::vector<Bytes>& children, std::int32_t version = 150) {
    return Pelmaro::ByteWriter::File(version, Join(children));
}

inline Bytes Size(int x, int y, int z) {
    return Chunk("SIZE", Pelmaro::ByteWriter().Int32(x).Int32(y).Int32(z).Take());
}

// The count goes first and is taken from the list, so it matches the bytes after it: {{0, 0, 0,
// 1}} gives the count 1, then 0 0 0 1 as x, y, z and colour index.
inline Bytes Xyzi(const std::vector<std::array<std::uint8_t, 4>>& voxels) {
    Pelmaro::ByteWriter content;
    content.Int32(static_cast<std::int32_t>(voxels.size()));
    for (const auto& v : voxels) content.Byte(v[0]).Byte(v[1]).Byte(v[2]).Byte(v[3]);
    return Chunk("XYZI", content.Take());
}

/// A palette whose entry i is (i, 255 - i, 7, 255), unless `first` overrides entry 0.
inline Bytes Rgba() {
    Pelmaro::ByteWriter content;
    for (int i = 0; i < 256; ++i) content.Byte(i).Byte(255 - i).Byte(7).Byte(255);
    return Chunk("RGBA", content.Take());
}

// The default `frames` holds one empty frame, not zero frames, so the frame count written is 1.
inline Bytes Trn(std::int32_t id, std::int32_t child, const Pairs& attributes = {},
                 const std::vector<Pairs>& frames = {{}}) {
    Pelmaro::ByteWriter content;
    content.Int32(id)
        .Pairs(attributes)
        .Int32(child)
        .Int32(-1)
        .Int32(0)
        .Int32(static_cast<std::int32_t>(frames.size()));
    for (const auto& frame : frames) content.Pairs(frame);
    return Chunk("nTRN", content.Take());
}

inline Bytes Grp(std::int32_t id, const std::vector<std::int32_t>& children) {
    Pelmaro::ByteWriter content;
    content.Int32(id).Pairs({}).Int32(static_cast<std::int32_t>(children.size()));
    for (auto child : children) content.Int32(child);
    return Chunk("nGRP", content.Take());
}

// The count covers the models; each model id is then followed by a pair list of its own.
inline Bytes Shp(std::int32_t id, const std::vector<std::int32_t>& models) {
    Pelmaro::ByteWriter content;
    content.Int32(id).Pairs({}).Int32(static_cast<std::int32_t>(models.size()));
    for (auto model : models) content.Int32(model).Pairs({{"_f", "0"}});
    return Chunk("nSHP", content.Take());
}

/// Runs `action`, expecting a reader error of `kind` whose message contains `message`.
inline void ExpectError(const std::function<void()>& action, std::string_view kind,
                        std::string_view message = {}) {
    try {
        action();
        // Reached when `action` returns normally. An exception of another type is not caught here
        // and reaches the calling test.
        ADD_FAILURE() << "expected a " << kind << " error";
    } catch (const Pelmaro::Exceptions::VoxException& error) {
        EXPECT_EQ(error.Kind(), kind) << error.Message();
        // An empty `message` is found at position 0, so it accepts whatever text the error
        // carries.
        EXPECT_NE(error.Message().find(message), std::string::npos) << error.Message();
    }
}

} // namespace vox_test
