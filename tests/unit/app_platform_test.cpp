// The platform pieces that need no Qt, on staged inputs: the locale table,
// the mounts parser and drive list, the private temporary directory, the
// named semaphore, process spawning; and the program-directory rule.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "app/program_dir.h"
#include "platform/locale_id.h"
#include "platform/mounts.h"
#include "platform/posix_services.h"
#include "platform/temp_dir.h"
#include "tests/support/bounded_wait.h"

namespace fs = std::filesystem;
using namespace kelmar::platform;

namespace {

fs::path testDir(const char* name) {
    fs::path dir = fs::path(ORVELIA_TEST_TMP) / "app_platform_test" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

TEST(LocaleId, PosixNamesMapToWindowsIdentifiers) {
    const struct {
        const char* name;
        std::uint16_t id;
    } cases[] = {
        {"uk_UA.UTF-8", 0x0422},
        {"uk_UA", 0x0422},
        {"ru_RU.KOI8-R", 0x0419},
        {"be_BY.UTF-8", 0x0423},
        {"bg_BG.UTF-8", 0x0402},
        {"sr_RS", 0x0C1A},
        {"sr_RS@latin", 0x081A},
        {"az_AZ", 0x042C},
        {"az_AZ@cyrillic", 0x082C},
        {"mk_MK.UTF-8", 0x042F},
        {"kk_KZ.UTF-8", 0x043F},
        {"uz_UZ.UTF-8", 0x0443},
        {"uz_UZ.UTF-8@cyrillic", 0x0843},
        {"tt_RU.UTF-8", 0x0444},
        {"en_US.UTF-8", 0x0409},
        {"en_GB.UTF-8", 0x0809},
        {"de_DE.UTF-8@euro", 0x0407},
        {"", 0x0409},
        {"C", 0x0409},
        {"C.UTF-8", 0x0409},
        {"POSIX", 0x0409},
        {"xx_YY.UTF-8", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageIdFromLocaleName(c.name), c.id) << c.name;
}

TEST(LocaleId, AcceptedSetIsTheTenCyrillicLanguages) {
    for (std::uint16_t id :
         {0x0422, 0x0419, 0x0423, 0x0402, 0x0C1A, 0x082C, 0x042F, 0x043F, 0x0843, 0x0444})
        EXPECT_TRUE(IsCyrillicLanguage(id)) << id;
    for (std::uint16_t id : {0x0409, 0x081A, 0x042C, 0x0443, 0x0000, 0x0407})
        EXPECT_FALSE(IsCyrillicLanguage(id)) << id;
}

TEST(LocaleId, LcAllThenLcCtypeThenLang) {
    std::map<std::string, const char*> env;
    auto get = [&env](const char* v) -> const char* {
        auto it = env.find(v);
        return it == env.end() ? nullptr : it->second;
    };
    EXPECT_EQ(CharacterLocaleName(get), "");
    env["LANG"] = "uk_UA.UTF-8";
    EXPECT_EQ(CharacterLocaleName(get), "uk_UA.UTF-8");
    env["LC_CTYPE"] = "en_US.UTF-8";
    EXPECT_EQ(CharacterLocaleName(get), "en_US.UTF-8");
    env["LC_ALL"] = "";  // set but empty: does not count
    EXPECT_EQ(CharacterLocaleName(get), "en_US.UTF-8");
    env["LC_ALL"] = "ru_RU.UTF-8";
    EXPECT_EQ(CharacterLocaleName(get), "ru_RU.UTF-8");
}

TEST(Mounts, ParsesAndClassifies) {
    const char* text =
        "sysfs /sys sysfs rw,nosuid 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "/dev/sr0 /media/cdrom0 iso9660 ro 0 0\n"
        "/dev/loop3 /mnt/My\\040Disc udf ro 0 0\n"
        "server:/export /net/export nfs4 rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "broken-line\n"
        "/dev/sr1 /media/cdrom1 auto ro 0 0\n"
        "/dev/sr2 /media/Disc\\040 iso9660 ro 0 0\n"
        "/dev/sr3 /media/a\\134b\\04 iso9660 ro 0 0\n";
    const std::vector<MountEntry> mounts = ParseMounts(text);
    ASSERT_EQ(mounts.size(), 10u);
    EXPECT_EQ(mounts[4].mountPoint, "/mnt/My Disc");
    EXPECT_EQ(mounts[8].mountPoint, "/media/Disc ");     // an escape ending the field
    EXPECT_EQ(mounts[9].mountPoint, "/media/a\\b\\04");  // a cut one stays as it is
    const std::vector<MountEntry> known(mounts.begin(), mounts.begin() + 8);

    const std::vector<Drive> drives = DriveListFromMounts(known, nullptr);
    const std::vector<std::pair<std::string, DriveType>> expected = {
        {"/", DriveType::Fixed},
        {"/media/cdrom0/", DriveType::CdRom},
        {"/mnt/My Disc/", DriveType::CdRom},
        {"/net/export/", DriveType::Remote},
        {"/media/cdrom1/", DriveType::CdRom},
    };
    ASSERT_EQ(drives.size(), expected.size());
    for (std::size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].root, expected[i].first);
        EXPECT_EQ(drives[i].type, expected[i].second);
    }
}

// A desktop where udisksctl loop-setup has mounted the disc image: a
// squashfs loop and a USB stick come before it, and neither is a CD-ROM.
TEST(Mounts, ALoopMountedDiscImageIsTheFirstCdRomDrive) {
    std::ifstream in(fs::path(ORVELIA_SOURCE_DIR) /
                     "tests/unit/mounts_fixtures/desktop_loop_iso.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    struct : Drives {
        std::vector<Drive> d;
        std::vector<Drive> list() const override { return d; }
    } drives;
    drives.d = DriveListFromMounts(ParseMounts(text), nullptr);
    EXPECT_EQ(FirstCdRomRoot(drives), "/media/olena/ORVELIA/");
    std::vector<std::string> cdRoms;
    for (const Drive& d : drives.d)
        if (d.type == DriveType::CdRom) cdRoms.push_back(d.root);
    EXPECT_EQ(cdRoms, std::vector<std::string>{"/media/olena/ORVELIA/"});
}

TEST(Mounts, KelmarCdComesFirstAsCdRom) {
    const std::vector<MountEntry> mounts = ParseMounts("/dev/sr0 /media/cdrom0 iso9660 ro 0 0\n");
    struct : Drives {
        std::vector<Drive> d;
        std::vector<Drive> list() const override { return d; }
    } drives;
    drives.d = DriveListFromMounts(mounts, "/srv/disc");
    ASSERT_EQ(drives.d.size(), 2u);
    EXPECT_EQ(drives.d[0].root, "/srv/disc/");
    EXPECT_EQ(FirstCdRomRoot(drives), "/srv/disc/");
    // Relative folders are made absolute; an empty variable counts as unset.
    drives.d = DriveListFromMounts(mounts, "disc/");
    EXPECT_EQ(drives.d[0].root, (fs::current_path() / "disc/").string());
    drives.d = DriveListFromMounts(mounts, "");
    EXPECT_EQ(FirstCdRomRoot(drives), "/media/cdrom0/");
    // Two CD-ROM drives: the first of the list, disc or not.
    drives.d = DriveListFromMounts(
        ParseMounts("/dev/sr0 /media/a auto ro 0 0\n/dev/sr1 /media/b iso9660 ro 0 0\n"), nullptr);
    EXPECT_EQ(FirstCdRomRoot(drives), "/media/a/");
    drives.d = DriveListFromMounts(ParseMounts("/dev/sda1 / ext4 rw 0 0\n"), nullptr);
    EXPECT_EQ(FirstCdRomRoot(drives), "");
}

TEST(TempDir, RuntimeDirWhenPrivate) {
    const fs::path dir = testDir("runtime");
    chmod(dir.c_str(), 0700);
    EXPECT_EQ(PrivateTempDirectory(dir.c_str(), nullptr, getuid()), dir.string() + "/");
}

TEST(TempDir, FallsBackToOwnFolderUnderTmpdir) {
    const fs::path base = testDir("fallback");
    const fs::path loose = base / "loose";
    fs::create_directories(loose);
    chmod(loose.c_str(), 0755);  // others may enter: not private
    const std::string expected = (base / ("kelmar-" + std::to_string(getuid()))).string() + "/";
    EXPECT_EQ(PrivateTempDirectory(loose.c_str(), base.c_str(), getuid()), expected);
    struct stat st {};
    ASSERT_EQ(stat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // An existing folder is used again as long as it stays private.
    EXPECT_EQ(PrivateTempDirectory(nullptr, (base.string() + "/").c_str(), getuid()), expected);
}

TEST(TempDir, NeverUsesAFolderItCannotTrust) {
    const fs::path base = testDir("refuse");
    const std::string own = (base / ("kelmar-" + std::to_string(getuid()))).string();
    auto expectFreshPrivate = [&](const std::string& got) {
        ASSERT_FALSE(got.empty());
        EXPECT_NE(got, own + "/");
        EXPECT_TRUE(got.starts_with(own + "-")) << got;
        EXPECT_TRUE(IsPrivateDirectory(got.substr(0, got.size() - 1), getuid())) << got;
    };
    // Loosened permissions: for others, or for the group and others.
    for (mode_t mode : {0707, 0777, 0770, 0701}) {
        SCOPED_TRACE(mode);
        fs::create_directories(own);
        chmod(own.c_str(), mode);
        EXPECT_FALSE(IsPrivateDirectory(own, getuid()));
        expectFreshPrivate(PrivateTempDirectory(own.c_str(), base.c_str(), getuid()));
        fs::remove_all(base);
        fs::create_directories(base);
    }
    // A link put in its place, even to a private folder.
    fs::remove_all(own);
    const fs::path target = base / "target";
    fs::create_directories(target);
    chmod(target.c_str(), 0700);
    fs::create_directory_symlink(target, own);
    EXPECT_FALSE(IsPrivateDirectory(own, getuid()));
    expectFreshPrivate(PrivateTempDirectory(nullptr, base.c_str(), getuid()));
    // Another owner.
    EXPECT_FALSE(IsPrivateDirectory(target, getuid() + 1));
    // A plain file.
    fs::remove(own);
    std::ofstream(own) << "x";
    expectFreshPrivate(PrivateTempDirectory(nullptr, base.c_str(), getuid()));
    // Nowhere to make one.
    EXPECT_EQ(PrivateTempDirectory(nullptr, (base / "missing").c_str(), getuid()), "");
}

// Pages may read their own folder: it is one of their own, never the
// runtime directory with everything else the user keeps there.
TEST(TempDir, PageFilesHaveAFolderOfTheirOwn) {
    const fs::path base = testDir("pages");
    chmod(base.c_str(), 0700);
    const std::string own = (base / "kelmar-pages").string();
    const std::string got = PageFileDirectory(base.string(), getuid());
    EXPECT_EQ(got, own + "/");
    EXPECT_TRUE(IsPrivateDirectory(own, getuid()));
    EXPECT_EQ(PageFileDirectory(base.string() + "/", getuid()), own + "/");
    EXPECT_EQ(PageFileDirectory("", getuid()), "");

    const auto expectFresh = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::string fresh = PageFileDirectory(base.string(), getuid());
        ASSERT_FALSE(fresh.empty());
        EXPECT_TRUE(fresh.starts_with(own + "-")) << fresh;
        EXPECT_TRUE(IsPrivateDirectory(fresh.substr(0, fresh.size() - 1), getuid()));
    };
    chmod(own.c_str(), 0755);
    expectFresh("loosened");
    fs::remove_all(own);
    fs::create_directory_symlink(base, own);
    expectFresh("a link to the runtime directory");
}

TEST(TempDir, ThePlatformGivesThePagesTheirFolder) {
    const fs::path runtime = testDir("platform-runtime");
    chmod(runtime.c_str(), 0700);
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = previous ? previous : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string got = kelmar::platform::PosixTempDirectory().path();
    if (previous)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(got, (runtime / "kelmar-pages").string() + "/");
}

namespace {
// The "kelmar-<uid>-XXXXXX" folders under base.
std::vector<std::string> freshFolders(const fs::path& base) {
    std::vector<std::string> found;
    const std::string prefix = "kelmar-" + std::to_string(getuid()) + "-";
    for (const auto& e : fs::directory_iterator(base))
        if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    return found;
}
}  // namespace

// Another user made "kelmar-<uid>" in the shared folder first: every copy of
// this user still finds one and the same folder, and starts leave no more.
TEST(TempDir, ASquattedFolderLeadsEveryCopyToTheSameFreshOne) {
    const fs::path base = testDir("squatted");
    chmod(base.c_str(), 01777);
    const fs::path squatted = base / ("kelmar-" + std::to_string(getuid()));
    fs::create_directories(squatted);
    chmod(squatted.c_str(), 0777);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(squatted.c_str(), 65534, 65534), 0);
    }
    const std::string first = PrivateTempDirectory(nullptr, base.c_str(), getuid());
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(IsPrivateDirectory(first.substr(0, first.size() - 1), getuid())) << first;
    for (int start = 0; start < 3; ++start)
        EXPECT_EQ(PrivateTempDirectory(nullptr, base.c_str(), getuid()), first);
    EXPECT_EQ(freshFolders(base).size(), 1u);
    // The user's own runtime folder comes before the shared one.
    const fs::path runtimeRoot = base / "run";
    fs::create_directories(runtimeRoot / std::to_string(getuid()));
    chmod((runtimeRoot / std::to_string(getuid())).c_str(), 0700);
    EXPECT_EQ(PrivateTempDirectory(nullptr, base.c_str(), getuid(), runtimeRoot.c_str()),
              (runtimeRoot / std::to_string(getuid())).string() + "/");
}

// Folders left by earlier starts go, except the one in use and one where a
// copy still listens.
TEST(TempDir, FoldersOfEarlierStartsAreRemoved) {
    const fs::path base = testDir("leftovers");
    const fs::path squatted = base / ("kelmar-" + std::to_string(getuid()));
    fs::create_directories(squatted);
    chmod(squatted.c_str(), 0777);
    std::vector<std::string> made;
    for (int i = 0; i < 4; ++i) {
        std::string dir = squatted.string() + "-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir.data()));
        std::ofstream(dir + "/blk$1.tmp") << "page";
        made.push_back(dir);
    }
    std::sort(made.begin(), made.end());
    // A live copy's socket in the last one.
    const std::string live = made.back() + "/kelmar-x.sock";
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", live.c_str());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    // Another user's folder of that shape is never touched.
    const fs::path foreign = squatted.string() + "-zzzzzz";
    fs::create_directories(foreign);
    chmod(foreign.c_str(), 0777);
    EXPECT_EQ(PrivateTempDirectory(nullptr, base.c_str(), getuid()), made.front() + "/");
    ::close(server);
    EXPECT_EQ(freshFolders(base),
              (std::vector<std::string>{made.front(), made.back(), foreign.string()}));
}

TEST(TempDir, RelativeFoldersAreNeverUsed) {
    // A relative TMPDIR (or runtime dir) would move with the working directory.
    const fs::path base = testDir("relative");
    const fs::path previous = fs::current_path();
    fs::current_path(base);
    fs::create_directories("rel");
    chmod("rel", 0700);
    const std::string fromRuntime = PrivateTempDirectory("rel", nullptr, getuid());
    const std::string fromTmpdir = PrivateTempDirectory(nullptr, "rel", getuid());
    fs::current_path(previous);
    EXPECT_TRUE(fromRuntime.starts_with("/")) << fromRuntime;
    EXPECT_TRUE(fromTmpdir.empty() || fromTmpdir.starts_with("/")) << fromTmpdir;
}

namespace {
// Where Linux keeps the shared-memory object of a semaphore of this user.
fs::path semaphoreFile(const std::string& name) {
    return "/dev/shm/" + name + "-" + std::to_string(getuid());
}
}  // namespace

TEST(NamedSemaphore, OpenedByTheSecondHolder) {
    PosixSemaphores semaphores;
    const std::string name = "kelmar-test-" + std::to_string(getpid());
    bool existed = true;
    auto first = semaphores.openOrCreate(name, existed);
    ASSERT_TRUE(first);
    EXPECT_FALSE(existed);
    auto second = semaphores.openOrCreate(name, existed);
    ASSERT_TRUE(second);
    EXPECT_TRUE(existed);
    second->release();
    first->release();
    first.reset();
    second.reset();
    EXPECT_FALSE(fs::exists(semaphoreFile(name)));
    shm_unlink(("/" + name + "-" + std::to_string(getuid())).c_str());
}

namespace {
// A child process that holds the semaphore until told to end.
struct Holder {
    pid_t pid = -1;
    int go = -1;
};

// runtimeDir, when given, is the child's XDG_RUNTIME_DIR.
Holder startHolder(const std::string& name, const std::string& runtimeDir = {}) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(go[1]);
        if (!runtimeDir.empty()) setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        PosixSemaphores semaphores;
        bool existed = false;
        auto held = semaphores.openOrCreate(name, existed);
        const char state = held ? (existed ? 'o' : 'c') : 'x';
        (void)!write(ready[1], &state, 1);
        char c;
        // The test's word to let go; the parent is gone when it never comes.
        kelmar::testing::ReadByteWithin(go[0], &c, "the holder's word to let go");
        held.reset();
        _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    char state = 'x';
    kelmar::testing::ReadByteWithin(ready[0], &state, "the semaphore holder's state");
    close(ready[0]);
    EXPECT_NE(state, 'x');
    return {pid, go[1]};
}

void endHolder(Holder& holder) {
    // A word, not just the end of the pipe: a later child holds a copy of this end too.
    const char go = 'g';
    (void)!write(holder.go, &go, 1);
    close(holder.go);
    int status = 0;
    EXPECT_TRUE(kelmar::testing::WaitChild(holder.pid, &status, "the semaphore holder"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
}  // namespace

TEST(NamedSemaphore, RemovedByTheCopyThatEndsLast) {
    const std::string name = "kelmar-test-last-" + std::to_string(getpid());
    Holder first = startHolder(name);
    ASSERT_GT(first.pid, 0);
    Holder second = startHolder(name);
    ASSERT_GT(second.pid, 0);
    EXPECT_TRUE(fs::exists(semaphoreFile(name)));
    endHolder(first);
    EXPECT_TRUE(fs::exists(semaphoreFile(name))) << "the second copy still holds it";
    endHolder(second);
    EXPECT_FALSE(fs::exists(semaphoreFile(name)));
    shm_unlink(("/" + name + "-" + std::to_string(getuid())).c_str());
}

// Copies of one user that see different runtime folders (another login, su)
// still count each other: the one that ends first leaves the name.
TEST(NamedSemaphore, HoldersWithOtherRuntimeFoldersCountEachOther) {
    const std::string name = "kelmar-test-runtime-" + std::to_string(getpid());
    const fs::path base = testDir("semaphore-runtime");
    std::vector<std::string> runtimes;
    for (const char* sub : {"a", "b"}) {
        fs::create_directories(base / sub);
        chmod((base / sub).c_str(), 0700);
        runtimes.push_back((base / sub).string());
    }
    Holder first = startHolder(name, runtimes[0]);
    ASSERT_GT(first.pid, 0);
    Holder second = startHolder(name, runtimes[1]);
    ASSERT_GT(second.pid, 0);
    endHolder(second);
    EXPECT_TRUE(fs::exists(semaphoreFile(name))) << "the first copy still holds it";
    PosixSemaphores semaphores;
    bool existed = false;
    auto third = semaphores.openOrCreate(name, existed);
    ASSERT_TRUE(third);
    EXPECT_TRUE(existed);
    third.reset();
    endHolder(first);
    EXPECT_FALSE(fs::exists(semaphoreFile(name)));
    shm_unlink(("/" + name + "-" + std::to_string(getuid())).c_str());
}

// A copy that was killed cannot remove the name; the next start still sees
// that no copy holds it.
TEST(NamedSemaphore, ANameLeftByAKilledCopyCountsAsNone) {
    const std::string name = "kelmar-test-killed-" + std::to_string(getpid());
    Holder killed = startHolder(name);
    ASSERT_GT(killed.pid, 0);
    kill(killed.pid, SIGKILL);
    waitpid(killed.pid, nullptr, 0);
    close(killed.go);
    ASSERT_TRUE(fs::exists(semaphoreFile(name)));
    PosixSemaphores semaphores;
    bool existed = true;
    auto next = semaphores.openOrCreate(name, existed);
    ASSERT_TRUE(next);
    EXPECT_FALSE(existed);
    // And it counts as held from then on.
    auto another = semaphores.openOrCreate(name, existed);
    ASSERT_TRUE(another);
    EXPECT_TRUE(existed);
    another.reset();
    next.reset();
    EXPECT_FALSE(fs::exists(semaphoreFile(name)));
    shm_unlink(("/" + name + "-" + std::to_string(getuid())).c_str());
}

// A copy killed while it made the name left it empty: the next start makes
// it anew.
TEST(NamedSemaphore, ANameNeverSetUpIsMadeAnew) {
    const std::string name = "kelmar-test-empty-" + std::to_string(getpid());
    const std::string full = "/" + name + "-" + std::to_string(getuid());
    const int fd = shm_open(full.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    PosixSemaphores semaphores;
    bool existed = true;
    auto held = semaphores.openOrCreate(name, existed);
    ASSERT_TRUE(held);
    EXPECT_FALSE(existed);
    held.reset();
    EXPECT_FALSE(fs::exists(semaphoreFile(name)));
    shm_unlink(full.c_str());
}

// A name of this user made by someone else, or open to others, is not used.
TEST(NamedSemaphore, AnObjectOthersCanChangeIsRefused) {
    const std::string name = "kelmar-test-loose-" + std::to_string(getpid());
    const std::string full = "/" + name + "-" + std::to_string(getuid());
    const int fd = shm_open(full.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    fchmod(fd, 0666);
    PosixSemaphores semaphores;
    bool existed = false;
    EXPECT_FALSE(semaphores.openOrCreate(name, existed));
    close(fd);
    shm_unlink(full.c_str());
}

TEST(ProcessSpawn, StartsWithoutArgumentsAndOnlyStandardDescriptors) {
    const fs::path dir = testDir("spawn");
    const fs::path script = dir / "child.sh";
    const fs::path out = dir / "out";
    std::ofstream(script) << "#!/bin/sh\necho \"$#\" $(ls /proc/$$/fd | sort -n | tr '\\n' ' ') > "
                          << out.string() << ".tmp\nmv " << out.string() << ".tmp " << out.string()
                          << "\n";
    chmod(script.c_str(), 0700);
    // A descriptor of ours without close-on-exec must not reach the child.
    const int leak = ::open(script.c_str(), O_RDONLY);
    ASSERT_GE(leak, 3);
    PosixSpawner spawner;
    ASSERT_TRUE(spawner.spawn(script.string()));
    ::close(leak);
    for (int i = 0; i < 200 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string line;
    std::getline(std::ifstream(out), line);
    // No arguments; the shell's own descriptors are 0-2 (plus what it opens itself: 255
    // for the script, 3 for the listing).
    EXPECT_EQ(line.substr(0, 2), "0 ") << line;
    EXPECT_EQ(line.find(" " + std::to_string(leak) + " "), std::string::npos) << line;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    EXPECT_FALSE(spawner.spawn((dir / "missing").string()));
}

TEST(CommandLine, ExecutableQuotedThenArguments) {
    EXPECT_EQ(QuotedCommandLine("/opt/orvelia/kelmar", {}), "\"/opt/orvelia/kelmar\"");
    EXPECT_EQ(QuotedCommandLine("/opt/my dict/kelmar", {"-x", "a/b"}),
              "\"/opt/my dict/kelmar\" -x a/b");
    ProcCommandLine real;
    const std::string text = real.text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '"');
    EXPECT_NE(text.find("app_platform_test\""), std::string::npos) << text;
}

TEST(ProgramDirectory, TheRuleOfQuotesAndTheLastSeparator) {
    const struct {
        const char* line;
        const char* dir;
    } cases[] = {
        {"\"/apps/dict/prog\" /x", "/apps/dict/"},
        {"\"/apps/my dict/prog\"", "/apps/my dict/"},
        {"/APPS/PROG", "/APPS/"},
        {"PROG", ""},
        {"\"PROG\" -a", ""},
        // Unquoted, a separator in an argument moves the cut into it.
        {"/apps/prog -o a/b", "/apps/prog -o a/"},
        // A leading separator alone is no cut.
        {"/prog", ""},
        // One quote only: nothing is cut at it, the quote goes.
        {"\"/apps/prog", "/apps/"},
        // Three quotes: cut at the second, the first goes.
        {"\"/a/b\"c\"/d", "/a/"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kelmar::app::ProgramDirectory(c.line), c.dir) << c.line;
    EXPECT_EQ(kelmar::app::ProgramDirectory("\"/" + std::string(2100, 'a') + "/p\""), "");
    // Long arguments after a quoted path leave the folder as it is.
    EXPECT_EQ(kelmar::app::ProgramDirectory("\"/apps/dict/prog\" " + std::string(5000, 'a')),
              "/apps/dict/");
    EXPECT_EQ(kelmar::app::ProgramDirectory("\"/" + std::string(1997, 'a') + "/p\" x"),
              "/" + std::string(1997, 'a') + "/");
}
