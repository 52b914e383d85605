// The library headers plus the test framework, compiled once per build for every test binary.
#pragma once

#include "libreria.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
