// The whole virtual PC.
#pragma once

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/speaker.h"
#include "pc/vga.h"
