// Seen first by every test source (the build includes it): the test framework and the few
// standard headers every test uses.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
