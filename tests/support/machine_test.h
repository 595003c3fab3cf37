// A test on a machine of its own: a temporary root is the machine root while the test runs,
// with helpers for the files under it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "machine_root.h"
#include "plat/machine.h"

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { PlatSetMachineRoot(root_.path().c_str()); }
    void TearDown() override { PlatSetMachineRoot(nullptr); }

    // Linux path of a place under C:\ (given with '/').
    std::string C(const std::string& rel) const { return root_.c(rel); }
    static void Write(const std::string& linuxPath, const std::string& text) { WriteFileText(linuxPath, text); }
    static std::string Read(const std::string& linuxPath) { return ReadFileText(linuxPath); }

    TempMachineRoot root_;
};
