// No window and no sound: the game on a script's keys as fast as the CPU goes.
#pragma once

#include <memory>

#include "host/device.h"

namespace host {

std::unique_ptr<Device> MakeHeadlessDevice();

}  // namespace host
