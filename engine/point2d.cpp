/*
 * Sets and compares positions by X and Y alone; Z starts at zero and is not touched by the setters
 * here.
 */
#include "engine/point2d.h"

Point2D::Point2D() : X(0), Y(0), Z(0) {}

int Point2D::operator==(const Point2D& V) const {
    return (X == V.X && Y == V.Y) ? 1 : 0;
}

Point2D& Point2D::operator=(long V) {
    X = static_cast<std::int32_t>(V);
    Y = static_cast<std::int32_t>(V);
    return *this;
}

void Point2D::SetPoint(long tX, long tY) {
    X = static_cast<std::int32_t>(tX);
    Y = static_cast<std::int32_t>(tY);
}
