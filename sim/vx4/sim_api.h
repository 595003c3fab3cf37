// Visibility of the simulated machine's public classes (the tree builds with hidden
// symbols by default).
#pragma once

#define SIM_API __attribute__((visibility("default")))
