// The registry file under the machine root, shared by every process of the machine.
//
// The whole registry is <root>/registry.reg. It is read at first use and read again before
// a call whenever the file on disk is no longer the one last read or written (another
// process, a hand edit, a new machine root). Every change is written at once to a temporary
// file that then replaces the registry file, so a crash leaves either the old or the new
// registry, never a torn one. A change reads, modifies and writes under an exclusive lock
// on <root>/registry.reg.lock, so two processes never lose each other's changes.
//
// Without a machine root the registry lives in memory only.
#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "reg_tree.h"
#include "win32/base.h"

namespace reg {

class Store {
public:
    static constexpr size_t kKeptDamagedFiles = 5;
    static constexpr unsigned long kMaxDamagedNumber = 999999999;

    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Brings the tree up to date for reading. ERROR_SUCCESS, or ERROR_CANTREAD when the
    // file cannot be read. A damaged file gives what can be read of it, and what was left
    // out goes to the debug output.
    LONG Refresh();

    // A change: BeginChange locks out the other processes and refreshes; the caller then
    // modifies tree() and ends with Commit (writes the file) or Abort (nothing changed).
    // Commit returns ERROR_CANTWRITE when the file could not be replaced; the tree is then
    // read back as the file still holds it, so nothing unwritten is reported as stored. A
    // damaged file is kept beside the new one before it is replaced, as registry.reg.bad, then
    // .bad1, .bad2 …; only the newest kKeptDamagedFiles stay.
    LONG BeginChange();
    LONG Commit();
    void Abort();

    // After a call failed half-way (out of memory): drops the lock and any change not
    // written, so the next call reads the file again.
    void Recover();

    Tree& tree() { return tree_; }

private:
    void UseRoot(const std::string& root);
    void AdoptForkedState();
    LONG ReadFile();
    std::vector<unsigned long> KeptDamagedFiles() const;
    bool KeepDamagedFile();
    bool Lock();
    void Unlock();
    std::string FilePath() const { return root_ + "/registry.reg"; }

    std::string root_;
    bool rootKnown_ = false;
    Tree tree_;
    bool loaded_ = false;   // tree_ reflects fileStat_ (or the missing file)
    LONG loadError_ = 0;
    bool filePresent_ = false;
    bool damaged_ = false;  // the file read could not be read whole
    int fileFd_ = -1;       // the file last read or written, held open so its inode cannot be reused
    struct stat fileStat_ {};
    int lockFd_ = -1;
    bool locked_ = false;
    pid_t pid_ = 0;         // the process that opened the descriptors above
};

} // namespace reg
