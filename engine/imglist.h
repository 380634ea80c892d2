// Up to ten pictures drawn by number, and a short animation over frames.
#pragma once

#include <cstdint>

#include "engine/point2d.h"

class PCXImage;

class ImageList {
public:
    // Where the animation stands between Play calls. It is -1 while no run is going, and the next
    // Play then begins at its Start.
    std::int8_t CurrentImage;
    std::int8_t NetImages;
    std::int8_t FrameCount;
    PCXImage* Images[10];
    std::int8_t Sequence[10];
    std::int8_t NetSequence;

    ImageList();
    ~ImageList();
    // The list frees the pictures its slots point to, so a copy would free them twice.
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;

    char AddImage(const char* FileName);
    void Display(std::int8_t SeqNo, Point2D Pos, std::uint8_t* Bufr) const;
    void DisplayOpaque(std::int8_t SeqNo, Point2D Pos, std::uint8_t* Bufr) const;
    char Play(std::int8_t Start, std::int8_t End, const Point2D* Pos, std::uint8_t* Bufr, std::int8_t MaxFrm);
    void Reset();
};
