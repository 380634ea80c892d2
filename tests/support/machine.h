// What the tests of the PC, the engine's services and the program reach for:
// the whole machine, the engine's text and keyboard, the game's globals, the
// test host (PowerOnTestMachine) and the runner of the real program.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "engine/32bit.h"
#include "engine/keyboard.h"
#include "pc/font.h"
#include "pc/pc.h"
#include "soruk/game.h"
#include "tests/support/fake_host.h"
#include "tests/support/run.h"
