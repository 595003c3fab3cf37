// The product's setup disk, laid out from the build's install image: the setup program with
// its configuration file and script, the libraries setup links or loads as they are, and
// every file the script's [Files] section lists, compressed with our SZDD compressor under
// its compressed name and with the source file's modification time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace szdd {

struct SetupDiskOptions {
    // False: every listed file is a small stand-in, whatever the build made (fast fixtures).
    bool realFiles = true;
};

struct SetupDiskReport {
    std::vector<std::string> files;    // the listed files, in script order
    std::vector<std::string> standIns; // those the build does not make (yet): a stand-in went on the disk
    std::string error;                 // set when the disk could not be made
};

// `dist` is the install image (dist/SETUP holds SETUP.EXE, LUMETRA.CFG and the script named
// by its "Setup File"); `disk` is the disk's folder (created).
SetupDiskReport MakeSetupDisk(const std::filesystem::path& dist, const std::filesystem::path& disk,
                              const SetupDiskOptions& options = {});

// The text of a stand-in file.
std::string StandInText(const std::string& name);

} // namespace szdd
