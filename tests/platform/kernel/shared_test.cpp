// Shared data sections and cross-process locks, with real second processes.
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>

#include "child_process.h"
#include "machine_test.h"
#include "win32/kernel.h"
#include "plat/shared.h"

namespace {

struct Block {
    char marker[16];
    int32_t attaches;
    int32_t value;
};

// The first attach of a section: appends a line to <root>/firstattach.log (so the test can
// count first attaches over every process) and leaves a marker. It takes a while, so that
// processes that map at the same moment do overlap with it.
void FirstAttach(void* block, void* context) {
    const std::string* log = static_cast<const std::string*>(context);
    int fd = open(log->c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::string line = std::to_string(getpid()) + "\n";
    if (fd >= 0) {
        ssize_t n = write(fd, line.data(), line.size());
        (void)n;
        close(fd);
    }
    usleep(20000);
    strcpy(static_cast<Block*>(block)->marker, "initialised");
}

class SharedSection : public MachineTest {
protected:
    Block* Map(const char* name = "filter") {
        return static_cast<Block*>(PlatMapSharedSection(name, sizeof(Block), FirstAttach, &log_));
    }
    int FirstAttaches() {
        std::string text = Read(log_);
        return (int)std::count(text.begin(), text.end(), '\n');
    }

    std::string log_ = root_.path() + "/firstattach.log";
};

TEST_F(SharedSection, ProcessesMappingAtOnceRunTheFirstAttachOnlyOnce) {
    constexpr int kChildren = 4;
    Pipe go, mapped, leave;
    std::vector<pid_t> children;
    for (int i = 0; i < kChildren; ++i) {
        pid_t pid = ForkProcess();
        if (pid == 0) {
            go.Close(1);
            mapped.Close(0);
            leave.Close(1);
            int result = 1;
            if (go.Receive()) {
                Block* b = Map();
                result = !b ? 2 : strcmp(b->marker, "initialised") != 0 ? 3 : 0;
                if (b) {
                    PlatSharedLock("filter");
                    ++b->attaches;
                    PlatSharedUnlock("filter");
                }
            }
            mapped.Send();
            char c;
            ssize_t n = read(leave.fd[0], &c, 1); // stay mapped until every child has mapped
            (void)n;
            _exit(result);
        }
        children.push_back(pid);
    }
    mapped.Close(1);
    leave.Close(0);
    for (int i = 0; i < kChildren; ++i) ASSERT_TRUE(go.Send());
    for (int i = 0; i < kChildren; ++i) ASSERT_TRUE(mapped.Receive());

    // This process maps a live section: it sees every attach and runs no first attach.
    Block* b = Map();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(FirstAttaches(), 1);
    EXPECT_STREQ(b->marker, "initialised");
    EXPECT_EQ(b->attaches, kChildren);

    leave.Close(1);
    for (pid_t pid : children) {
        const int status = AwaitChild(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST_F(SharedSection, WritesOfOneProcessAreSeenByAnother) {
    Pipe go, back;
    // The child is forked before this process maps, so it maps the file on its own.
    pid_t pid = ForkProcess();
    if (pid == 0) {
        if (!go.Receive()) _exit(1);
        Block* b = Map();
        if (!b) _exit(2);
        if (b->value != 1234) _exit(3);
        b->value = 5678;
        back.Send();
        _exit(0);
    }
    back.Close(1); // a child that ends early is seen as the end of the pipe
    Block* b = Map();
    ASSERT_NE(b, nullptr);
    b->value = 1234;
    ASSERT_TRUE(go.Send());
    ASSERT_TRUE(back.Receive());
    const int status = AwaitChild(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(b->value, 5678);
    EXPECT_EQ(FirstAttaches(), 1);
}

TEST_F(SharedSection, StartsAfreshOnceNoProcessMapsIt) {
    auto mapAndSet = [&] {
        Block* b = Map();
        if (!b) return 1;
        int old = b->value;
        b->value = 42;
        return old == 0 ? 0 : 2; // a fresh section is zeroed before its first attach
    };
    EXPECT_EQ(InChild(mapAndSet), 0);
    EXPECT_EQ(InChild(mapAndSet), 0);
    EXPECT_EQ(FirstAttaches(), 2);
}

TEST_F(SharedSection, StaysAtOneAddressInAProcess) {
    Block* first = Map();
    ASSERT_NE(first, nullptr);
    first->value = 7;
    EXPECT_EQ(Map(), first);
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(FirstAttaches(), 1);
    // A section is never bigger than when it was first made.
    EXPECT_EQ(PlatMapSharedSection("filter", 2 * sizeof(Block), FirstAttach, &log_), nullptr);
    EXPECT_NE(Map("placement"), first);
    EXPECT_EQ(FirstAttaches(), 2);
}

TEST_F(SharedSection, AttachCountsFromTwoProcessesUnderTheLockLoseNothing) {
    constexpr int kEach = 200;
    Pipe go;
    auto count = [&] {
        if (!go.Receive()) return 1;
        Block* b = Map("count");
        if (!b) return 2;
        for (int i = 0; i < kEach; ++i) {
            if (!PlatSharedLock("count")) return 3;
            int32_t v = b->attaches;
            usleep(20); // a read-modify-write that the other process would overlap without the lock
            b->attaches = v + 1;
            PlatSharedUnlock("count");
        }
        return 0;
    };
    pid_t a = ForkProcess();
    if (a == 0) _exit(count());
    pid_t c = ForkProcess();
    if (c == 0) _exit(count());
    // Keep the section alive for both.
    Block* b = Map("count");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(go.Send());
    ASSERT_TRUE(go.Send());
    for (pid_t pid : {a, c}) {
        const int status = AwaitChild(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(b->attaches, 2 * kEach);
}

TEST_F(SharedSection, TheLockIsRecursiveAndHeldUntilTheLastUnlock) {
    std::string lockFile = root_.path() + "/shared/filter.lock";
    // Whether another process could take the lock now.
    auto freeElsewhere = [&] {
        return InChild([&] {
            int fd = open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
            return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1;
        }) == 0;
    };
    ASSERT_TRUE(PlatSharedLock("filter"));
    ASSERT_TRUE(PlatSharedLock("filter"));
    EXPECT_FALSE(freeElsewhere());
    PlatSharedUnlock("filter");
    EXPECT_FALSE(freeElsewhere());
    PlatSharedUnlock("filter");
    EXPECT_TRUE(freeElsewhere());
    // An unlock by a thread that does not hold it changes nothing.
    ASSERT_TRUE(PlatSharedLock("filter"));
    std::thread([] { PlatSharedUnlock("filter"); }).join();
    EXPECT_FALSE(freeElsewhere());
    PlatSharedUnlock("filter");
    EXPECT_TRUE(freeElsewhere());
}

TEST(SharedSectionWithoutRoot, IsTheProcesssOwnMemory) {
    PlatSetMachineRoot(nullptr);
    int runs = 0;
    auto init = [](void* block, void* ctx) {
        ++*static_cast<int*>(ctx);
        static_cast<Block*>(block)->value = 9;
    };
    auto* b = static_cast<Block*>(PlatMapSharedSection("rootless", sizeof(Block), init, &runs));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->value, 9);
    EXPECT_EQ(PlatMapSharedSection("rootless", sizeof(Block), init, &runs), b);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(PlatMapSharedSection("bad/name", sizeof(Block), init, &runs), nullptr);
}

} // namespace
