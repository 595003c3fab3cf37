// The program's search path for libraries loaded by file name: the applet and every page
// library put the product folder on it before loading the board libraries and skinlook.
#pragma once

namespace suite {

// When `folder` does not occur in the environment variable PATH (a case-sensitive
// comparison, anywhere in the value), sets PATH to the folder, a semicolon and the whole old
// value. PATH is read at its full length whatever it holds; a value that cannot be read or
// built is left as it was. True when PATH holds the folder afterwards.
bool PutFolderOnPath(const char* folder);

} // namespace suite
