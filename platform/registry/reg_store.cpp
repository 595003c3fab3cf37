#include "reg_store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "plat/machine.h"
#include "reg_text.h"
#include "win32/kernel.h"

namespace reg {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

Store::~Store() {
    CloseFd(fileFd_);
    CloseFd(lockFd_);
}

void Store::UseRoot(const std::string& root) {
    CloseFd(fileFd_);
    CloseFd(lockFd_);
    root_ = root;
    rootKnown_ = true;
    tree_.Clear();
    loaded_ = false;
    loadError_ = ERROR_SUCCESS;
    filePresent_ = false;
    pid_ = getpid();
}

// A child of fork() shares the parent's open file descriptions: the lock taken through them
// would be the parent's lock, so the child opens its own (closing the inherited copies
// leaves the parent's lock alone).
void Store::AdoptForkedState() {
    if (pid_ == getpid()) return;
    CloseFd(fileFd_);
    CloseFd(lockFd_);
    locked_ = false;
    loaded_ = false;
    pid_ = getpid();
}

LONG Store::ReadFile() {
    int fd = open(FilePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) return ERROR_CANTREAD;
        CloseFd(fileFd_);
        tree_.Clear();
        filePresent_ = false;
        loaded_ = true;
        loadError_ = ERROR_SUCCESS;
        return loadError_;
    }
    struct stat st;
    std::string text;
    bool ok = fstat(fd, &st) == 0;
    if (ok) {
        text.resize(size_t(st.st_size));
        size_t done = 0;
        while (ok && done < text.size()) {
            ssize_t n = read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break; // shrunk under us: the stat check reads it again next time
            done += size_t(n);
        }
        text.resize(done);
    }
    if (!ok) {
        close(fd);
        return ERROR_CANTREAD;
    }
    CloseFd(fileFd_);
    fileFd_ = fd;
    fileStat_ = st;
    filePresent_ = true;
    loaded_ = true;
    ParseReport report;
    ParseRegFile(text, tree_, report);
    damaged_ = report.damaged;
    if (damaged_) {
        std::string log = FilePath() + " is damaged; what was not read:\n";
        for (const std::string& line : report.skipped) log += "  " + line + "\n";
        log += "The next change keeps the file as it is beside the new one.\n";
        OutputDebugStringA(log.c_str());
    }
    loadError_ = ERROR_SUCCESS;
    return loadError_;
}

LONG Store::Refresh() {
    const char* r = PlatGetMachineRoot();
    std::string root = r ? r : "";
    if (!rootKnown_ || root != root_) UseRoot(root);
    if (root_.empty()) return ERROR_SUCCESS;
    AdoptForkedState();
    struct stat st;
    if (stat(FilePath().c_str(), &st) != 0) {
        if (errno != ENOENT) return ERROR_CANTREAD;
        if (loaded_ && !filePresent_) return ERROR_SUCCESS;
        return ReadFile();
    }
    if (loaded_ && filePresent_ && SameFile(st, fileStat_)) return loadError_;
    return ReadFile();
}

bool Store::Lock() {
    if (lockFd_ < 0) {
        lockFd_ = open((FilePath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lockFd_ < 0) return false;
    }
    while (flock(lockFd_, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    locked_ = true;
    return true;
}

void Store::Unlock() {
    if (locked_ && lockFd_ >= 0) flock(lockFd_, LOCK_UN);
    locked_ = false;
}

LONG Store::BeginChange() {
    Refresh(); // settles the machine root and a fork before the lock file is opened
    if (root_.empty()) return ERROR_SUCCESS;
    if (!Lock()) return ERROR_CANTWRITE;
    LONG e = Refresh();
    if (e != ERROR_SUCCESS) Unlock();
    return e;
}

void Store::Abort() { Unlock(); }

void Store::Recover() {
    Unlock();
    if (root_.empty()) return; // nothing to read back: the tree is all there is
    loaded_ = false;
}

// The numbers of the damaged files kept beside the registry file: registry.reg.bad is 0,
// registry.reg.bad<n> is n.
std::vector<unsigned long> Store::KeptDamagedFiles() const {
    std::vector<unsigned long> kept;
    const std::string prefix = "registry.reg.bad";
    DIR* dir = opendir(root_.c_str());
    if (!dir) return kept;
    while (const dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
        const char* digits = name + prefix.size();
        char* end = nullptr;
        unsigned long n = *digits ? strtoul(digits, &end, 10) : 0;
        if (*digits && (*end || !isdigit((unsigned char)*digits) || n > kMaxDamagedNumber)) continue;
        kept.push_back(n);
    }
    closedir(dir);
    std::sort(kept.begin(), kept.end());
    return kept;
}

// A second name for the damaged file (the lock is held, so it is the file that was read),
// numbered after the newest kept; the rename that replaces it then leaves the original under
// that name. The oldest copies go, so that damage, however often it comes, never stops the
// registry from being written.
bool Store::KeepDamagedFile() {
    auto name = [this](unsigned long n) { return FilePath() + ".bad" + (n ? std::to_string(n) : ""); };
    std::vector<unsigned long> kept = KeptDamagedFiles();
    unsigned long next = kept.empty() ? 0 : kept.back() + 1;
    size_t drop = kept.size() >= kKeptDamagedFiles ? kept.size() - (kKeptDamagedFiles - 1) : 0;
    if (next > kMaxDamagedNumber) { // the numbers start again, after the old copies
        next = 0;
        drop = kept.size();
    }
    for (size_t i = 0; i < drop; ++i) unlink(name(kept[i]).c_str());
    return link(FilePath().c_str(), name(next).c_str()) == 0;
}

LONG Store::Commit() {
    if (root_.empty()) return ERROR_SUCCESS;
    std::string text = FormatRegFile(tree_);
    std::string tmp = FilePath() + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    struct stat st;
    bool ok = fd >= 0 && WriteAll(fd, text) && fsync(fd) == 0 && fstat(fd, &st) == 0 &&
              (!filePresent_ || !damaged_ || KeepDamagedFile()) && rename(tmp.c_str(), FilePath().c_str()) == 0;
    if (!ok) {
        if (fd >= 0) {
            close(fd);
            unlink(tmp.c_str());
        }
        // Back to what the file holds.
        loaded_ = false;
        Refresh();
        Unlock();
        return ERROR_CANTWRITE;
    }
    CloseFd(fileFd_);
    fileFd_ = fd;
    fileStat_ = st;
    filePresent_ = true;
    damaged_ = false;
    loaded_ = true;
    loadError_ = ERROR_SUCCESS;
    Unlock();
    return ERROR_SUCCESS;
}

} // namespace reg
