/*
 * Checks the asset storage against small trees written to a temporary folder, read both as a plain
 * folder and as a zip packed from it. The fixture builds the tree and the archive but mounts
 * nothing, so each test mounts what it needs and the teardown unmounts it again. The mount is
 * state shared by the whole process, which is why a mount left behind would reach the next test.
 * Failures are read as message text through one helper, so the tests pin down the wording as well
 * as the refusal.
 */
#include "engine/assets/Assets.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Bytes that a text-mode read or a C-string copy would spoil.
const std::string kModelBytes("VOX \x96\x00\x00\x00\r\n\x00\xff end", 17);

// Creates the parent folders first, as an output stream does not make them. The stream is a
// temporary that closes at the end of the statement, so the bytes are on disk before a following
// tar command or mount reads them.
void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A small asset tree, as a folder and as the zip made from it.
class AssetsTest : public ::testing::Test {
protected:
    // The zip is a snapshot: files a test later writes under root do not get into it unless the
    // test packs it again.
    void SetUp() override {
        root = temp.Path() / "pack";
        WriteFile(root / "models" / "tower.vox", kModelBytes);
        WriteFile(root / "models" / "a.vox", "a");
        WriteFile(root / "models" / "parts" / "deep.txt", "deep");
        WriteFile(root / "readme.txt", "line one\nline two\n");
        zip = temp.Path() / "assets.zip";
        // The command changes into root before packing, so the entries are stored as
        // "models/a.vox" and not with the temporary folder in front. CMake's own tar does the
        // packing, so no zip program has to be installed, and the quotes keep paths with spaces
        // whole.
        std::string command = "cd \"" + root.string() +
                              "\" && \"" DEMOLITION_CMAKE_COMMAND "\" -E tar cf \"" + zip.string() +
                              "\" --format=zip models readme.txt";
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // archive that was not made.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Runs after a failed assertion too, and before the members are destroyed, so the storage lets
    // go of the folder while temp still exists.
    void TearDown() override { engine::Assets::Unmount(); }

    testing_support::TempFolder temp;
    fs::path root;
    fs::path zip;
};

// Returns the message of the AssetError the action throws. When nothing is thrown, the fallback
// text makes the caller's search fail and shows up in its output; an exception of another type
// passes through and fails the test.
std::string ErrorOf(auto&& action) {
    try {
        action();
    } catch (const engine::AssetError& e) {
        return e.what();
    }
    return "(no AssetError)";
}

TEST_F(AssetsTest, FolderAndZipMountsReadTheSameFiles) {
    // The second pass mounts the zip over the folder without an Unmount between them.
    for (const fs::path& source : {root, zip}) {
        SCOPED_TRACE(source.string());
        engine::Assets::Mount(source.string());
        EXPECT_TRUE(engine::Assets::IsMounted());
        EXPECT_EQ(engine::Assets::MountedPath(), source.string());

        EXPECT_TRUE(engine::Assets::Exists("models/tower.vox"));
        EXPECT_TRUE(engine::Assets::Exists("models//./tower.vox"));
        EXPECT_FALSE(engine::Assets::Exists("models")) << "a folder is not a file";
        EXPECT_FALSE(engine::Assets::Exists("models/missing.vox"));

        std::vector<std::uint8_t> bytes = engine::Assets::ReadBytes("models/tower.vox");
        // Building the string from the iterators keeps the zero bytes inside the model, which a
        // C-string conversion would cut at.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kModelBytes);
        EXPECT_EQ(engine::Assets::ReadText("readme.txt"), "line one\nline two\n");
        EXPECT_EQ(engine::Assets::ReadText("./models/parts/deep.txt"), "deep");

        // Listing gives bare names in sorted order, for files directly in the folder: "parts" and
        // the file below it are left out.
        EXPECT_EQ(engine::Assets::List("models"), (std::vector<std::string>{"a.vox", "tower.vox"}));
        // An empty name means the root when listing, although the same empty string is refused as
        // a file path.
        EXPECT_EQ(engine::Assets::List(""), (std::vector<std::string>{"readme.txt"}));
        EXPECT_TRUE(engine::Assets::List("nowhere").empty());
    }
}

TEST_F(AssetsTest, MissingFileErrorNamesThePathAndTheMount) {
    engine::Assets::Mount(zip.string());
    // The doubled slash is there to show that the message carries the normalised path,
    // "models/x.vox", and not the text passed in.
    std::string message = ErrorOf([] { engine::Assets::ReadBytes("models//x.vox"); });
    EXPECT_NE(message.find("asset not found: models/x.vox"), std::string::npos) << message;
    EXPECT_NE(message.find(zip.string()), std::string::npos) << message;

    message = ErrorOf([] { engine::Assets::ReadBytes("models"); });
    EXPECT_NE(message.find("is a folder"), std::string::npos) << message;
}

TEST_F(AssetsTest, NothingMountedFailsClearly) {
    // Holds only if the tests that ran before in this process have unmounted. Asking for existence
    // or a list then gives a quiet "no" or nothing, while a read throws.
    EXPECT_FALSE(engine::Assets::IsMounted());
    EXPECT_FALSE(engine::Assets::Exists("readme.txt"));
    EXPECT_TRUE(engine::Assets::List("").empty());
    std::string message = ErrorOf([] { engine::Assets::ReadText("readme.txt"); });
    EXPECT_NE(message.find("no asset storage mounted"), std::string::npos) << message;
    EXPECT_NE(message.find("readme.txt"), std::string::npos) << message;
}

TEST_F(AssetsTest, FailedMountKeepsThePreviousRootAndRemountReplacesIt) {
    engine::Assets::Mount(root.string());
    WriteFile(temp.Path() / "not-a-zip.zip", "this is not an archive");
    // One path does not exist and the other is a file that is no archive, so both ways to fail are
    // tried against the same working root.
    for (const fs::path& bad : {temp.Path() / "absent", temp.Path() / "not-a-zip.zip"}) {
        std::string message = ErrorOf([&] { engine::Assets::Mount(bad.string()); });
        EXPECT_NE(message.find(bad.string()), std::string::npos) << message;
        EXPECT_EQ(engine::Assets::MountedPath(), root.string());
        EXPECT_TRUE(engine::Assets::Exists("readme.txt"));
    }

    // A new root replaces the old one entirely.
    fs::path other = temp.Path() / "other";
    WriteFile(other / "only-here.txt", "x");
    engine::Assets::Mount(other.string());
    EXPECT_TRUE(engine::Assets::Exists("only-here.txt"));
    EXPECT_FALSE(engine::Assets::Exists("readme.txt"));

    // Mounting the same zip again picks up a rebuilt archive.
    engine::Assets::Mount(zip.string());
    // The new archive holds the readme alone. Reading "rebuilt" shows the new contents are used,
    // and the missing tower shows that no entry of the old archive is remembered.
    WriteFile(root / "readme.txt", "rebuilt");
    fs::remove(zip);
    std::string command = "cd \"" + root.string() + "\" && \"" DEMOLITION_CMAKE_COMMAND "\" -E tar cf \"" +
                          zip.string() + "\" --format=zip readme.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    engine::Assets::Mount(zip.string());
    EXPECT_EQ(engine::Assets::ReadText("readme.txt"), "rebuilt");
    EXPECT_FALSE(engine::Assets::Exists("models/tower.vox"));
}

TEST_F(AssetsTest, LayersOverTheRootWinTheLaterFirstAndSayWhichServesAFile) {
    // The packed zip below, a designer's folder with one model and one scene over it, and a zip
    // over both that replaces the readme: the last layer is searched first.
    fs::path designer = temp.Path() / "designer";
    WriteFile(designer / "models" / "tower.vox", "designer's tower");
    WriteFile(designer / "scenes" / "Mine.json", "{}");
    fs::path patch = temp.Path() / "patch";
    WriteFile(patch / "readme.txt", "patched");
    fs::path patchZip = temp.Path() / "patch.zip";
    std::string command = "cd \"" + patch.string() + "\" && \"" DEMOLITION_CMAKE_COMMAND "\" -E tar cf \"" +
                          patchZip.string() + "\" --format=zip readme.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);

    engine::Assets::Mount(zip.string());
    engine::Assets::AddLayer(designer.string());
    engine::Assets::AddLayer(patchZip.string());
    EXPECT_EQ(engine::Assets::SearchOrder(),
              (std::vector<std::string>{patchZip.string(), designer.string(), zip.string()}));
    EXPECT_EQ(engine::Assets::MountedPath(), zip.string()) << "the root stays the root";

    EXPECT_EQ(engine::Assets::ReadText("models/tower.vox"), "designer's tower");
    EXPECT_EQ(engine::Assets::ReadText("readme.txt"), "patched");
    EXPECT_EQ(engine::Assets::ReadText("models/a.vox"), "a") << "what no layer holds comes from the root";
    // The tower is in both the designer's folder and the zip, yet the merged list names it once.
    EXPECT_EQ(engine::Assets::List("models"), (std::vector<std::string>{"a.vox", "tower.vox"}));
    EXPECT_EQ(engine::Assets::LayerOf("models/tower.vox"), designer.string());
    EXPECT_EQ(engine::Assets::LayerOf("readme.txt"), patchZip.string());
    EXPECT_EQ(engine::Assets::LayerOf("models/a.vox"), zip.string());
    EXPECT_EQ(engine::Assets::LayerOf("models/missing.vox"), "");

    // Each pair is flattened to "path <- layer" so that one comparison checks the paths, their
    // order and the layer that wins, and a mismatch prints readably.
    std::vector<std::string> served;
    for (const auto& file : engine::Assets::ListServed()) served.push_back(file.path + " <- " + file.layer);
    EXPECT_EQ(served, (std::vector<std::string>{
                          "models/a.vox <- " + zip.string(), "models/parts/deep.txt <- " + zip.string(),
                          "models/tower.vox <- " + designer.string(), "readme.txt <- " + patchZip.string(),
                          "scenes/Mine.json <- " + designer.string()}));

    // The same layer again moves to the top; a failed layer changes nothing; a new root drops all.
    engine::Assets::AddLayer(designer.string());
    // The order is now designer, patch, zip. The count stays at 3, so the earlier entry was moved
    // and not doubled, and the error message below lists the layers in this same order.
    EXPECT_EQ(engine::Assets::SearchOrder().front(), designer.string());
    EXPECT_EQ(engine::Assets::SearchOrder().size(), 3u);
    EXPECT_NE(ErrorOf([&] { engine::Assets::AddLayer((temp.Path() / "absent").string()); }).find("absent"),
              std::string::npos);
    EXPECT_EQ(engine::Assets::SearchOrder().size(), 3u);
    std::string message = ErrorOf([] { engine::Assets::ReadBytes("models/none.vox"); });
    EXPECT_NE(message.find(designer.string() + ", then " + patchZip.string() + ", then " + zip.string()),
              std::string::npos)
        << message;
    engine::Assets::Mount(root.string());
    EXPECT_EQ(engine::Assets::SearchOrder(), (std::vector<std::string>{root.string()}));
    EXPECT_EQ(engine::Assets::ReadText("readme.txt"), "line one\nline two\n");
}

TEST_F(AssetsTest, DamagedZipSaysWhatIsWrongWithIt) {
    std::ifstream in(zip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A zip at both ends whose central directory is damaged.
    const std::size_t entry = bytes.find("PK\x01\x02");
    ASSERT_NE(entry, std::string::npos);
    // Changes the third byte of the first central directory signature. The local headers at the
    // front and the end record at the back stay whole, so the file still looks like a zip until
    // its directory is read.
    bytes[entry + 2] = 'X';
    WriteFile(temp.Path() / "damaged.zip", bytes);
    std::string message = ErrorOf([&] { engine::Assets::Mount((temp.Path() / "damaged.zip").string()); });
    EXPECT_NE(message.find("damaged.zip\": corrupted"), std::string::npos) << message;
    // Either phrase would mean that the message reports a failure without its cause.
    EXPECT_EQ(message.find("no error"), std::string::npos) << message;
    EXPECT_EQ(message.find("unknown error"), std::string::npos) << message;
}

TEST_F(AssetsTest, PipesDevicesAndHugeFilesAreRefusedUnread) {
    // As the mounted root: opening a pipe would wait for a writer forever.
    ASSERT_EQ(::mkfifo((temp.Path() / "pipe.zip").c_str(), 0600), 0);
    for (const char* bad : {"pipe.zip", "/dev/zero"}) {
        const std::string path = bad[0] == '/' ? std::string(bad) : (temp.Path() / bad).string();
        std::string message = ErrorOf([&] { engine::Assets::Mount(path); });
        EXPECT_NE(message.find("not a folder or a regular file"), std::string::npos) << message;
    }
    // Inside a mounted folder: a scene that is a pipe, a model past the size cap (sparse, so the
    // test uses no disk space).
    fs::create_directories(root / "scenes");
    ASSERT_EQ(::mkfifo((root / "scenes" / "Pipe.json").c_str(), 0600), 0);
    WriteFile(root / "models" / "huge.vox", "VOX ");
    // Grows the file to one byte past the cap, 268435456 + 1 = 268435457, the smallest size that
    // must be refused.
    fs::resize_file(root / "models" / "huge.vox", engine::Assets::kMaxReadBytes + 1);
    engine::Assets::Mount(root.string());
    EXPECT_FALSE(engine::Assets::Exists("scenes/Pipe.json"));
    std::string pipe = ErrorOf([] { engine::Assets::ReadText("scenes/Pipe.json"); });
    EXPECT_NE(pipe.find("not a regular file"), std::string::npos) << pipe;
    std::string huge = ErrorOf([] { engine::Assets::ReadBytes("models/huge.vox"); });
    EXPECT_NE(huge.find("268435457 bytes, more than the 268435456"), std::string::npos) << huge;
    // The pipe is the folder's sole entry, so an empty list shows that listing skips what is not a
    // regular file.
    EXPECT_EQ(engine::Assets::List("scenes"), std::vector<std::string>{});
}

TEST(AssetPaths, NormalisesRelativePaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"a//b/./c", "a/b/c"}, {"./models/x.vox", "models/x.vox"}, {"models/", "models"}, {"x.txt", "x.txt"}};
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(engine::Assets::Normalize(input), expected) << input;
}

TEST_F(AssetsTest, PathsThatLeaveTheRootAreRefused) {
    engine::Assets::Mount(root.string());
    // Files outside the root that an escape would reach.
    WriteFile(temp.Path() / "secret.txt", "secret");
    // "models/.." would only come back to the root itself and is refused all the same. The NUL
    // case passes its length, 10 + 1 + 4 = 15, because without it the string would end at
    // "readme.txt", a valid name.
    const std::pair<std::string, const char*> cases[] = {
        {"", "empty"},
        {"/etc/passwd", "absolute"},
        {"../secret.txt", "leaves the asset root"},
        {"models/../../secret.txt", "leaves the asset root"},
        {"models/..", "leaves the asset root"},
        {"..\\secret.txt", "'\\'"},
        {std::string("readme.txt\0.vox", 15), "NUL"},
        {"C:/secret.txt", "':'"},
        {".", "names no file"},
        {"./", "names no file"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        const std::string& name = path; // clang 14 lets no lambda capture a structured binding
        std::string message = ErrorOf([&] { engine::Assets::Normalize(name); });
        EXPECT_NE(message.find("refused"), std::string::npos) << message;
        EXPECT_NE(message.find(reason), std::string::npos) << message;
        // The read gives the very same message as Normalize, so the path is refused before any
        // lookup; the secret file does exist beside the root, so "not found" would be a different
        // answer.
        EXPECT_EQ(ErrorOf([&] { engine::Assets::ReadBytes(name); }), message);
        EXPECT_FALSE(engine::Assets::Exists(path));
    }
    std::string message = ErrorOf([] { engine::Assets::Normalize("../secret.txt"); });
    EXPECT_NE(message.find("\"../secret.txt\""), std::string::npos) << "names the path: " << message;
}

TEST_F(AssetsTest, SymlinkInAMountedFolderDoesNotLeadOutside) {
    WriteFile(temp.Path() / "secret.txt", "secret");
    std::error_code ec;
    // The error-code overload does not throw, so a system that forbids symlinks skips the test
    // instead of failing it.
    fs::create_symlink(temp.Path() / "secret.txt", root / "link.txt", ec);
    if (ec) GTEST_SKIP() << "cannot make symlinks here: " << ec.message();
    engine::Assets::Mount(root.string());
    // The link's target is an existing regular file, so a check that merely followed the link
    // would answer true.
    EXPECT_FALSE(engine::Assets::Exists("link.txt"));
    EXPECT_THROW(engine::Assets::ReadBytes("link.txt"), engine::AssetError);
}

// Uses no fixture, so it has to unmount by itself at the end.
TEST(PackedAssets, BuildZipMountsAndHoldsTheProjectSettings) {
    const char* zip = std::getenv("DEMOLITION_ASSETS");
    // The null test comes first because a path cannot be built from a null pointer.
    if (!zip || !std::filesystem::exists(zip)) GTEST_SKIP() << "DEMOLITION_ASSETS is not set or not built";
    engine::Assets::Mount(zip);
    EXPECT_TRUE(engine::Assets::Exists("project.json"));
    EXPECT_FALSE(engine::Assets::ReadText("project.json").empty());
    engine::Assets::Unmount();
}

} // namespace
