// The arrow rules that every level shares.
#pragma once

#include <cstdint>

// Acts on Shoot: starts the bow and, if an arrow is free, looses it at Speed
// rows per frame (negative: upwards).
void LaunchArrow(std::int16_t Speed);

// Moves every arrow in flight with its falling tone; retires those at the top.
void FlyArrows();
