// A temporary machine root for one test: C:\, C:\WINDOWS and C:\WINDOWS\SYSTEM exist,
// and the folder is removed afterwards.
#pragma once

#include <string>

class TempMachineRoot {
public:
    TempMachineRoot();
    ~TempMachineRoot();
    TempMachineRoot(const TempMachineRoot&) = delete;
    TempMachineRoot& operator=(const TempMachineRoot&) = delete;

    const std::string& path() const { return root_; }
    // Linux path of a Windows-relative place under C:\ given with '/' separators.
    std::string c(const std::string& rel) const { return root_ + "/c/" + rel; }

private:
    std::string root_;
};

// The build tree's folder of built libraries (for loading deliverables by Linux path).
std::string BuildLibDir();
