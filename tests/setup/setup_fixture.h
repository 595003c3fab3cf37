// Fixtures of the installer's tests: setup's pieces in this process (the test program is
// the module SETUP.EXE, with setup's resources), and whole runs of the built programs as
// processes of their own on a simulated Windows NT machine with the setup disk in drive D:.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "setup.h"
#include "win32/registry.h"

// Files of a machine root (Linux paths under <root>/c or another drive; '/' separators).
struct RootFiles {
    std::string root;
    std::string C(const std::string& rel) const { return root + "/c/" + rel; }
    std::string D(const std::string& rel) const { return root + "/d/" + rel; }
    void Write(const std::string& linuxPath, const std::string& text) const;
    static std::string Read(const std::string& linuxPath);
    static bool Exists(const std::string& linuxPath);
};

// REG_SZ values; "<missing>" when the key or value is not there.
void SetRegString(HKEY hive, const std::string& key, const char* name, const std::string& value);
std::string RegString(HKEY hive, const std::string& key, const char* name);
bool RegKeyExists(HKEY hive, const std::string& key);

// A Windows NT 4.0 machine, 1024 x 768 at 16 bits per pixel, drive D: a CD-ROM drive.
sim::MachineConfig NtMachine();

// setup's state on an NT machine in a temporary root: the title "Cascade Setup", the board
// "Cascade", the folders chosen (product folder C:\WINDOWS\CORVANE\), the message table built.
class SetupPieces : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    RootFiles files() const { return RootFiles{machine_->root()}; }

    std::unique_ptr<sim::Machine> machine_;
};

// One whole run of a program at a time on a machine with the product's setup disk in D:
// (stand-ins for the files the script lists) and the shell folders. The simulated user
// lives in each program process (sim/prelude), scripted per run.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // A fresh machine of another kind, with the setup disk and the shell folders.
    void NewMachine(const sim::MachineConfig& config);
    RootFiles files() const { return RootFiles{machine_->root()}; }

    // Starts the command line (a program of the machine) with the user's script and waits
    // for it; its exit code. A run that does not end within a minute fails the test.
    DWORD Run(const std::string& commandLine, const std::string& userScript = "");
    DWORD RunSetup(const std::string& userScript = "dialog 502 1\ndialog 111 1\n") {
        return Run("D:\\SETUP.EXE", userScript);
    }

    // What the user saw: one entry per box or dialog, its tab-separated fields.
    std::vector<std::vector<std::string>> UserLog() const;
    // The texts of the message boxes, in order.
    std::vector<std::string> BoxTexts() const;
    // The texts of the dialogs that have control `control`, as "<id>=<text>" fields.
    std::vector<std::vector<std::string>> Dialogs(int control) const;

    // Replaces a listed file on the disk by a compressed file with these contents.
    void PutOnDisk(const std::string& name, const std::string& contents);
    // Changes a value of the disk's LUMETRA.CFG.
    void SetConfig(const char* section, const char* key, const char* value);

    std::unique_ptr<sim::Machine> machine_;
};
