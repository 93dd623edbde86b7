// A whole-file replace either lands completely or leaves the old file and no temporary behind.
#include "engine/storage/AtomicFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A missing file also gives an empty string, so the tests compare with text that is not empty.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Counts direct children whatever they are called, so a leftover temporary shows up without the
// tests knowing its name.
std::size_t EntriesIn(const fs::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

TEST(AtomicFile, ReplacesTheContentAndKeepsThePermissions) {
    testing_support::TempFolder folder;
    fs::path file = folder.Path() / "tower.vox";
    folder.Write("tower.vox", "old content that is longer");
    // Mode 0640. A replacement that swaps in a new file would get that file's own mode unless the
    // old one is carried over.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    EXPECT_EQ(engine::AtomicFile::Write(file, std::string_view("new")), std::nullopt);
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

// A real full disk: a 64 KiB tmpfs mounted for the test (it needs the right to mount, which a
// developer's machine or a container may not give; the test is skipped then).
class FullDisk {
public:
    // The mount point must exist before mount is called. A refused mount is no error here: it
    // leaves mounted false, and the test asks Mounted() before writing.
    explicit FullDisk(const fs::path& at) : at(at) {
        fs::create_directories(at);
        mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    // Unmounts only what was mounted. The test declares it after the TempFolder, so it is
    // destroyed first and the mount is gone before the folder's own clean-up.
    ~FullDisk() {
        if (mounted) ::umount(at.c_str());
    }
    // A copy would unmount the same path a second time.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool Mounted() const { return mounted; }

private:
    fs::path at;
    bool mounted = false;
};

TEST(AtomicFile, AFullDiskLeavesTheOldFilesAndNoTemporary) {
    testing_support::TempFolder folder;
    const fs::path disk = folder.Path() / "disk";
    FullDisk full(disk);
    if (!full.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here";
    std::ofstream(disk / "a.vox") << "old a";
    std::ofstream(disk / "b.vox") << "old b";
    // 128 KiB cannot fit on the 64 KiB disk, whatever the two small files take.
    const std::string big(128 * 1024, 'x');

    auto failure = engine::AtomicFile::Write(disk / "a.vox", big);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("cannot write"), std::string::npos) << *failure;
    EXPECT_EQ(ReadFile(disk / "a.vox"), "old a");
    EXPECT_EQ(EntriesIn(disk), 2u) << "the temporary is removed";

    // Two files written together: the second does not fit, so neither is replaced.
    const std::string small = "new a";
    // The entry that fits comes first, so code that replaced the files one by one would already
    // have put "new a" in a.vox when b.vox failed.
    const engine::AtomicFile::Content both[] = {
        {disk / "a.vox", std::span(reinterpret_cast<const std::uint8_t*>(small.data()), small.size())},
        {disk / "b.vox", std::span(reinterpret_cast<const std::uint8_t*>(big.data()), big.size())}};
    ASSERT_TRUE(engine::AtomicFile::WriteTogether(both).has_value());
    EXPECT_EQ(ReadFile(disk / "a.vox"), "old a");
    EXPECT_EQ(ReadFile(disk / "b.vox"), "old b");
    EXPECT_EQ(EntriesIn(disk), 2u);

    // Both entries point at the same five bytes of small, which has to outlive the spans. Success
    // here shows that the refusal above came from the size and that the failed attempts left the
    // disk usable.
    const engine::AtomicFile::Content fitting[] = {both[0], {disk / "b.vox", both[0].bytes}};
    EXPECT_EQ(engine::AtomicFile::WriteTogether(fitting), std::nullopt);
    EXPECT_EQ(ReadFile(disk / "b.vox"), "new a");
}

TEST(AtomicFile, AMissingFolderIsReportedAndNothingIsMade) {
    testing_support::TempFolder folder;
    auto missing =
        engine::AtomicFile::Write(folder.Path() / "no-such-folder" / "x.vox", std::string_view("b"));
    // Write does not create parent folders: the error names the creation step, and the zero count
    // shows that even no-such-folder was not made.
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("cannot create"), std::string::npos) << *missing;
    EXPECT_EQ(EntriesIn(folder.Path()), 0u);
}

TEST(AtomicFile, ALinkedFileKeepsItsLinkAndItsTargetIsReplaced) {
    testing_support::TempFolder folder;
    folder.Write("store/tower.vox", "old");
    fs::create_directories(folder.Path() / "work");
    // Two links, the first one relative: the write lands in the final target's folder.
    fs::create_symlink(folder.Path() / "store" / "tower.vox", folder.Path() / "store" / "latest.vox");
    // The chain is work/tower.vox to store/latest.vox to store/tower.vox. The relative link is
    // resolved from work, its own folder, not from the current directory.
    fs::create_symlink(fs::path("..") / "store" / "latest.vox", folder.Path() / "work" / "tower.vox");

    EXPECT_EQ(engine::AtomicFile::Target(folder.Path() / "work" / "tower.vox"),
              folder.Path() / "store" / "tower.vox");
    EXPECT_EQ(engine::AtomicFile::Write(folder.Path() / "work" / "tower.vox", std::string_view("new")),
              std::nullopt);
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "work" / "tower.vox"));
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "store" / "latest.vox"));
    EXPECT_EQ(ReadFile(folder.Path() / "store" / "tower.vox"), "new");
    // The store folder holds tower.vox and latest.vox; work holds just its link.
    EXPECT_EQ(EntriesIn(folder.Path() / "store"), 2u) << "no temporary left";
    EXPECT_EQ(EntriesIn(folder.Path() / "work"), 1u);

    // A link that leads nowhere yet: the write creates its target.
    fs::create_symlink("fresh.vox", folder.Path() / "work" / "pending.vox");
    EXPECT_EQ(engine::AtomicFile::Write(folder.Path() / "work" / "pending.vox", std::string_view("x")),
              std::nullopt);
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "work" / "pending.vox"));
    EXPECT_EQ(ReadFile(folder.Path() / "work" / "fresh.vox"), "x");
}

TEST(AtomicFile, RefusesATargetThatIsNotARegularFile) {
    testing_support::TempFolder folder;
    const fs::path fifo = folder.Path() / "pipe";
    // Opening a pipe for writing normally waits for a reader, and none exists here, so a Write
    // that opened it that way would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("pipe", folder.Path() / "link-to-pipe");
    fs::create_directory(folder.Path() / "folder");
    fs::create_symlink("/dev/null", folder.Path() / "link-to-null");
    // Links are judged by what they lead to, so the two links are refused like the pipe and the
    // device themselves.
    const fs::path targets[] = {fifo, folder.Path() / "link-to-pipe", folder.Path() / "folder",
                                folder.Path() / "link-to-null", "/dev/null"};
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target);
        std::optional<std::string> failure = engine::AtomicFile::Write(target, std::string_view("bytes"));
        ASSERT_TRUE(failure.has_value());
        EXPECT_NE(failure->find("not a regular file"), std::string::npos) << *failure;
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.Path() / "link-to-pipe")));
    EXPECT_TRUE(fs::is_character_file(fs::status("/dev/null")));
    // The four are pipe, link-to-pipe, folder and link-to-null.
    EXPECT_EQ(EntriesIn(folder.Path()), 4u) << "no temporary is left";
    EXPECT_TRUE(fs::is_empty(folder.Path() / "folder"));
}

// An encoder that writes its own file (the WAV of --audio-out) writes the temporary; the file
// takes its place only once finished, and a failed stream leaves the old file.
TEST(AtomicFile, AStreamReplacesTheFileOnlyWhenFinished) {
    testing_support::TempFolder folder;
    const fs::path file = folder.Path() / "mix.wav";
    folder.Write("mix.wav", "old mix");
    fs::path temp;
    ASSERT_EQ(engine::AtomicFile::BeginStream(file, temp), std::nullopt);
    // The unnamed ofstream closes at the end of the statement, so the bytes are in the temporary
    // before the next call.
    std::ofstream(temp) << "half a mi";
    EXPECT_EQ(ReadFile(file), "old mix") << "untouched while the stream runs";
    engine::AtomicFile::AbandonStream(temp);
    EXPECT_EQ(ReadFile(file), "old mix");
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);

    ASSERT_EQ(engine::AtomicFile::BeginStream(file, temp), std::nullopt);
    std::ofstream(temp) << "new mix";
    EXPECT_EQ(engine::AtomicFile::FinishStream(temp, file), std::nullopt);
    EXPECT_EQ(ReadFile(file), "new mix");
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);

    // A stream to a pipe is refused at the start, before an encoder has spent work on output that
    // could not be put in place.
    ASSERT_EQ(::mkfifo((folder.Path() / "pipe").c_str(), 0600), 0);
    EXPECT_TRUE(engine::AtomicFile::BeginStream(folder.Path() / "pipe", temp).has_value());
}

} // namespace
