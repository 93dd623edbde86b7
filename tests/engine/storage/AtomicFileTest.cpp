// A whole-file replace either lands completely or leaves the old file and no temporary behind.
#include "engine/storage/AtomicFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Reads in binary so comparisons are byte for byte. A file that cannot be opened comes back as an
// empty string, not as an error.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Counts direct entries only, whatever their names, so a leftover temporary raises the count
// without the test knowing what it is called.
std::size_t EntriesIn(const fs::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

TEST(AtomicFile, ReplacesTheContentAndKeepsThePermissions) {
    testing_support::TempFolder folder;
    fs::path file = folder.Path() / "tower.vox";
    // The old text is longer than the new one, so overwriting in place without truncating would
    // leave a visible tail.
    folder.Write("tower.vox", "old content that is longer");
    // A mode unlike the common 0644 default shows that the replacement takes over the old file's
    // permissions.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    EXPECT_EQ(engine::AtomicFile::Write(file, std::string_view("new")), std::nullopt);
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    testing_support::TempFolder folder;
    // A folder in the file's place: the rename fails after the temporary was written.
    fs::create_directories(folder.Path() / "taken.vox" / "inside");
    auto failure = engine::AtomicFile::Write(folder.Path() / "taken.vox", std::string_view("bytes"));
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("cannot replace"), std::string::npos) << *failure;
    // The inner folder makes the obstacle non-empty, and its survival shows that nothing was
    // removed to make room.
    EXPECT_TRUE(fs::is_directory(folder.Path() / "taken.vox" / "inside"));
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);

    // A missing parent folder is not created. The write fails one stage earlier than above, hence
    // the different message.
    auto missing =
        engine::AtomicFile::Write(folder.Path() / "no-such-folder" / "x.vox", std::string_view("b"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("cannot create"), std::string::npos) << *missing;
}

TEST(AtomicFile, ALinkedFileKeepsItsLinkAndItsTargetIsReplaced) {
    testing_support::TempFolder folder;
    folder.Write("store/tower.vox", "old");
    fs::create_directories(folder.Path() / "work");
    // Two links, the first one relative: the write lands in the final target's folder.
    fs::create_symlink(folder.Path() / "store" / "tower.vox", folder.Path() / "store" / "latest.vox");
    // A relative link resolves from the folder holding it, so this leads from work to
    // store/latest.vox and on to store/tower.vox.
    fs::create_symlink(fs::path("..") / "store" / "latest.vox", folder.Path() / "work" / "tower.vox");

    // Path equality compares text, not files, so Target has to return the resolved path with no
    // ".." left in it.
    EXPECT_EQ(engine::AtomicFile::Target(folder.Path() / "work" / "tower.vox"),
              folder.Path() / "store" / "tower.vox");
    EXPECT_EQ(engine::AtomicFile::Write(folder.Path() / "work" / "tower.vox", std::string_view("new")),
              std::nullopt);
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "work" / "tower.vox"));
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "store" / "latest.vox"));
    EXPECT_EQ(ReadFile(folder.Path() / "store" / "tower.vox"), "new");
    // The two entries are tower.vox and the link latest.vox.
    EXPECT_EQ(EntriesIn(folder.Path() / "store"), 2u) << "no temporary left";
    EXPECT_EQ(EntriesIn(folder.Path() / "work"), 1u);

    // A link that leads nowhere yet: the write creates its target.
    fs::create_symlink("fresh.vox", folder.Path() / "work" / "pending.vox");
    EXPECT_EQ(engine::AtomicFile::Write(folder.Path() / "work" / "pending.vox", std::string_view("x")),
              std::nullopt);
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "work" / "pending.vox"));
    // The link text is a bare name, so the new file appears beside the link in work, not in the
    // process's current folder.
    EXPECT_EQ(ReadFile(folder.Path() / "work" / "fresh.vox"), "x");
}

} // namespace
