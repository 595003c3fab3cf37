// The setup script (`SetupScript`): the file list, folders, disks and program-group entries
// of an installation, parsed from a text of at most 10240 bytes and read through one query
// operation with a selector.
#pragma once

#include <string_view>

#include "win32/kernel.h"

namespace setup {

// Field widths, terminator included. File names are wider than the 8.3 names the format
// was made for: the suite's own names (pageresolution.DLL, boardinfont.DLL) must fit whole.
constexpr size_t kTextField = 144;   // 143 characters
constexpr size_t kGroupFileField = 15;
constexpr size_t kFileNameField = 64;
constexpr size_t kProgramField = 35;

constexpr size_t kScriptBytes = 10240;
constexpr size_t kMaxDisks = 10, kMaxFolders = 25, kMaxFiles = 200, kMaxPrograms = 20;

enum ScriptSelector {
    kLoadScript = 0,
    kAppName = 1,
    kDefaultFolder = 2,
    kSpaceNeeded = 3,
    kDiskCount = 4,
    kDiskLabel = 5,
    kDiskIndexOf = 6,
    kFolderCount = 7,
    kFolderName = 8,
    kFolderIndexOf = 9,
    kFileCount = 10,
    kFileDescription = 11,
    kFileName = 12,
    kFileFolder = 13,
    kFileDisk = 14,
    kFileFlag = 15,
    kFolderIndexOfFile = 16,
    kGroupName = 17,
    kGroupFile = 18,
    kProgramCount = 19,
    kProgram = 20,
    kProgramDescription = 21,
    kProgramIcon = 22,
    kDestinationOf = 23,
    kFileIndexOf = 24,
    kOldGroupName = 25,
    kOldGroupFile = 26,
};

// Results of kLoadScript.
enum { kScriptLoaded = 0, kScriptNoMemory = 1, kScriptCannotOpen = 2 };

struct ScriptDisk {
    WORD number;
    char label[kTextField];
};
struct ScriptFolder {
    WORD number;
    char name[kTextField];
};
struct ScriptFile {
    char description[kTextField];
    char name[kFileNameField];
    WORD folder;
    WORD disk;
    WORD flag;
};
struct ScriptProgram {
    char program[kProgramField];
    char description[kTextField];
    char iconFile[kFileNameField];
    WORD iconIndex;
};

// Where selector 23 sends each symbolic folder: filled by the installer before copying.
struct ScriptFolders {
    const char* system;  // the system folder, no trailing "\"
    const char* windows; // the Windows folder, no trailing "\"
    const char* product; // the product folder, with its trailing "\"
};

struct SetupScript {
    char appName[kTextField];
    char defaultFolder[kTextField];
    WORD spaceNeeded;
    char groupFile[kGroupFileField];
    char groupName[kTextField];
    char oldGroupFile[kGroupFileField];
    char oldGroupName[kTextField];
    UINT diskCount, folderCount, fileCount, programCount;
    ScriptDisk disks[kMaxDisks];
    ScriptFolder folders[kMaxFolders];
    ScriptFile files[kMaxFiles];
    ScriptProgram programs[kMaxPrograms];
    ScriptFolders destinations;
};

// Whether a name the script gives (a file, a shortcut, the program group) names something
// inside the folder it is put in, and nothing elsewhere: not empty, no folder part, no drive,
// no "..".
bool IsPlainName(std::string_view name);

// Reads the script file (its first kScriptBytes) and parses it: kScriptLoaded, or why not.
LONG LoadScript(SetupScript& script, const char* path);

// Parses the text (at most kScriptBytes are looked at) into `script`.
void ParseScript(SetupScript& script, const char* text);

// The query operation (selector 0 loads the script named in the buffer). `buffer` carries the argument of the selectors that take a text and
// receives the text of those that return one (cut to `size`); `argument` is an index or a
// number. Selector 23 gives -1 and an empty buffer when the destination does not fit.
LONG QueryScript(SetupScript& script, int selector, int argument, char* buffer, size_t size);

} // namespace setup
