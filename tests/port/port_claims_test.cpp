// One writer per printer, and never the system console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>

#include "memory_sink.h"
#include "port/node_claims.h"
#include "port/printer_port.h"
#include "port/target_schemes.h"
#include "pseudo_terminal.h"
#include "real_platform.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::PatternImage;
using testing::Pty;
using testing::PtyReader;
using testing::RealPlatform;
using testing::TempDir;
using testing::WriteText;

// Every open in this file passes the default timeout factor, so these tests turn on who holds the
// line and not on how long a write may wait.
constexpr int kFactor = TCom::kDefaultTimeoutFactor;

// The child opens the pty and keeps it open until the parent has tried a second open. That second
// open must be refused with EBUSY, must name the child's process id and must write nothing. The
// master side must then receive exactly the child's 64 KiB. Once the child has exited, a third
// open must succeed.
TEST(OneWriter, SecondProcessOnOnePtyIsRefusedBeforeWritingAndNamesTheHolder) {
    Pty pty;
    const auto data = PatternImage(64 * 1024);
    int opened[2];
    int go[2];
    // Two pipes order the two processes. `opened` carries the child's open result as '1' or '0'.
    // `go` holds the child back, so it still holds the line while the parent's second open is
    // refused.
    ASSERT_EQ(::pipe(opened), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first writer: opens, says so, waits for the word, sends the whole stream.
        TCom com;
        const char ok = com.OpenTarget(pty.slavePath(), kFactor) ? '1' : '0';
        (void)!::write(opened[1], &ok, 1);
        char word = 0;
        (void)!::read(go[0], &word, 1);
        // The child exits with status 0 only when Finish reports that the whole stream went out,
        // and the parent checks that status after waitpid.
        for (auto b : data) com.WriteByte(b);
        const bool finished = com.Finish();
        com.ClosePort();
        ::_exit(finished ? 0 : 1);
    }
    char ok = 0;
    // This read blocks until the child has opened, so the second open below cannot run before the
    // first holder exists.
    ASSERT_EQ(::read(opened[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    // We are root here: TIOCEXCL lets us through, the lock does not.
    RealPlatform real;
    TCom second(real.platform);
    // The "serial:" spelling names the same node as the plain path the child used, so the refusal
    // does not depend on the two texts matching.
    EXPECT_FALSE(second.OpenTarget("serial:" + pty.slavePath(), kFactor));
    ASSERT_TRUE(second.FirstFailure().has_value());
    EXPECT_EQ(second.FirstFailure()->error, EBUSY);
    EXPECT_NE(second.FirstFailure()->Describe().find(
                  fmt::format("is in use by another program (process {})", child)),
              std::string::npos)
        << second.FirstFailure()->Describe();
    EXPECT_EQ(second.BytesWritten(), 0u);

    // The reader on the master side starts before the child is released, so the child's writes
    // have somewhere to go.
    PtyReader reader(pty.master(), data.size(), 4096, 0us);
    (void)!::write(go[1], "g", 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(reader.Join() == data);  // one whole stream, nothing of the second

    // Once the first has closed, the line is free again.
    TCom third(real.platform);
    // The streamed Describe() is only evaluated if the expectation fails, so FirstFailure() is
    // dereferenced only when it holds a failure.
    EXPECT_TRUE(third.OpenTarget(pty.slavePath(), kFactor)) << third.FirstFailure()->Describe();
    for (int fd : {opened[0], opened[1], go[0], go[1]}) ::close(fd);
}

// The TCom goes out of scope at the closing brace. The kernel is then asked directly whether the
// exclusive flag is still set on the node.
TEST(OneWriter, ClosingClearsTheExclusiveFlagForTheNextOpen) {
    Pty pty;
    {
        TCom com;
        ASSERT_TRUE(com.OpenTarget(pty.slavePath(), kFactor));
    }
    // TIOCEXCL left set would make the next non-root open fail; the kernel reports it.
    const int fd = ::open(pty.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // Starting at -1 means a value the ioctl never wrote cannot pass as 0.
    int exclusive = -1;
    ASSERT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(fd);
}

// A plain path, "serial:" with a query, "parallel:" and a path through "/dev/.." must all reduce
// to the node's canonical path. "COM1" must reduce to the same text as /dev/ttyS0, and a socket
// target must stay as written.
TEST(OneWriter, TextsThatNameOneNodeAreOnePrinter) {
    Pty pty;
    const std::string node = std::filesystem::canonical(pty.slavePath()).string();
    for (const auto& text :
         {pty.slavePath(), "serial:" + pty.slavePath() + "?baud=9600",
          "parallel:" + pty.slavePath(),
          "/dev/../dev/pts/" + pty.slavePath().substr(pty.slavePath().rfind('/') + 1)})
        EXPECT_EQ(CanonicalTarget(text), node) << text;
    EXPECT_EQ(CanonicalTarget("COM1"), CanonicalTarget("/dev/ttyS0"));
    EXPECT_EQ(CanonicalTarget("socket://printer:9100"), "socket://printer:9100");
}

// A sysfs and procfs of our own that make the pty the system console.
struct ConsoleTree {
    // A node with major 136 and minor 3 gives "136:3", written as the device number of a made-up
    // ttyS9. With viaProc that number goes into a /proc/consoles line. Otherwise console/active
    // lists ttyS9 and ttyS9/dev holds the number.
    explicit ConsoleTree(const std::string& node, bool viaProc) {
        struct stat st {};
        ::stat(node.c_str(), &st);
        const auto numbers = fmt::format("{}:{}", major(st.st_rdev), minor(st.st_rdev));
        std::filesystem::create_directories(dir / "sys/class/tty/console");
        std::filesystem::create_directories(dir / "sys/class/tty/ttyS9");
        std::filesystem::create_directories(dir / "proc");
        if (viaProc) {
            WriteText(dir / "proc/consoles",
                      "ttyS9                -W- (EC p a)    " + numbers + "\n");
        } else {
            WriteText(dir / "sys/class/tty/console/active", "tty0 ttyS9\n");
            WriteText(dir / "sys/class/tty/ttyS9/dev", numbers + "\n");
        }
        // Only sys and proc point into the temporary tree, while device nodes are still looked up
        // under the real /dev.
        roots = {dir / "sys", "/dev", dir / "proc"};
    }
    TempDir dir;
    SysfsRoots roots;
};

// Both console sources are run. Each time the open must fail, naming ttyS9 and pointing to another
// port. A later write must reach nothing, and the output speed must be unchanged, so no line
// settings were applied.
TEST(Console, IsRefusedBeforeAnythingIsWritten) {
    for (const bool viaProc : {true, false}) {
        Pty pty;
        ConsoleTree tree(pty.slavePath(), viaProc);
        // The device opener gets the made-up roots, so console detection reads the temporary tree
        // and not the host's.
        LinuxDeviceOpener devices(RealSysCalls(), "/dev", tree.roots);
        MonotonicCounter counter;
        SteadyWallClock clock;
        testing::FakeMessages messages;
        testing::FakeRegistry registry;
        const PortPlatform platform{devices, counter, clock, messages, registry};
        termios before{};
        ::tcgetattr(pty.master(), &before);
        TCom com(platform);
        EXPECT_FALSE(com.OpenTarget(pty.slavePath(), kFactor));
        ASSERT_TRUE(com.FirstFailure().has_value());
        EXPECT_NE(com.FirstFailure()->Describe().find("is the system console (ttyS9)"),
                  std::string::npos)
            << com.FirstFailure()->Describe();
        EXPECT_NE(com.FirstFailure()->Describe().find("another port"), std::string::npos);
        com.WriteBuffer("x", 1);  // nothing open to write to
        char got = 0;
        EXPECT_EQ(::read(pty.master(), &got, 1), -1);  // nothing reached it
        termios after{};
        ::tcgetattr(pty.master(), &after);
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));  // the line left as it was
        // Device number 0 matches no entry in the made-up tree, so no console name is found.
        EXPECT_EQ(ConsoleNameOf(0, tree.roots), "");
    }
}

}  // namespace
}  // namespace tavelin
