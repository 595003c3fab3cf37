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

// A whole file's bytes ("" when it cannot be read), and a file written anew with `text`.
std::string ReadFileText(const std::string& linuxPath);
void WriteFileText(const std::string& linuxPath, const std::string& text);

// The build tree's folder of built libraries (for loading deliverables by Linux path).
std::string BuildLibDir();
