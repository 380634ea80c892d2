// A screen position; Z is only carried.
#pragma once

#include <cstdint>

class Point2D {
public:
    std::int32_t X;
    std::int32_t Y;
    std::int32_t Z;

    Point2D();
    int operator==(const Point2D& V) const;
    Point2D& operator=(long V);
    Point2D& operator=(const Point2D& V) = default;
    Point2D(const Point2D& V) = default;
    void SetPoint(long tX, long tY);
};
