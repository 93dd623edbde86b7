// The pool of mesh arrays: what it keeps, what it hands back for which size, and that it lets go.
#include "engine/render/Mesh.h"
#include "engine/render/MeshArrayPool.h"

#include <gtest/gtest.h>

namespace {

using engine::MeshArrayPool;

constexpr std::size_t Big = MeshArrayPool::MinBytes / sizeof(glm::vec3) * 4; // well above the floor

TEST(MeshArrayPool, HandsAGivenArrayBackForAboutItsSizeOnly) {
    MeshArrayPool::ReleaseAll();
    std::vector<glm::vec3> first = MeshArrayPool::Take<glm::vec3>(Big);
    ASSERT_EQ(first.size(), Big);
    const glm::vec3* memory = first.data();
    MeshArrayPool::Give(std::move(first));
    EXPECT_GE(MeshArrayPool::HeldBytes(), Big * sizeof(glm::vec3));

    // Far smaller: the kept array would hold more than twice the need, so a new one is made.
    std::vector<glm::vec3> small = MeshArrayPool::Take<glm::vec3>(Big / 4);
    EXPECT_NE(small.data(), memory);
    // A little smaller or larger (within the room a new array gets): the kept one, sized exactly.
    std::vector<glm::vec3> again = MeshArrayPool::Take<glm::vec3>(Big + Big / 16);
    EXPECT_EQ(again.data(), memory);
    EXPECT_EQ(again.size(), Big + Big / 16);
    EXPECT_EQ(MeshArrayPool::HeldBytes(), 0u);

    // Too small to keep: freed at once.
    MeshArrayPool::Give(std::vector<glm::vec3>(8));
    EXPECT_EQ(MeshArrayPool::HeldBytes(), 0u);
}

TEST(MeshArrayPool, AMeshItMadeGivesItsArraysBackWhenTheLastOwnerLetsGo) {
    MeshArrayPool::ReleaseAll();
    auto mesh = MeshArrayPool::NewMesh();
    mesh->SetIndexFormat(engine::IndexFormat::UInt32);
    mesh->SetVertices(MeshArrayPool::Take<glm::vec3>(Big));
    ASSERT_TRUE(mesh->SetIndices(std::vector<std::uint32_t>(Big * 3 / 2, 0u)));
    ASSERT_TRUE(mesh->SetColors(MeshArrayPool::Take<glm::vec4>(Big)));
    const glm::vec3* memory = mesh->Vertices().data();
    auto renderer = mesh; // another owner (a mesh filter, a collider being made)
    mesh.reset();
    EXPECT_EQ(MeshArrayPool::HeldBytes(), 0u) << "still in use";
    renderer.reset();
    EXPECT_GE(MeshArrayPool::HeldBytes(), Big * (sizeof(glm::vec3) + sizeof(glm::vec4) + 6));
    EXPECT_EQ(MeshArrayPool::Take<glm::vec3>(Big).data(), memory);

    MeshArrayPool::ReleaseAll();
    EXPECT_EQ(MeshArrayPool::HeldBytes(), 0u);
}

} // namespace
