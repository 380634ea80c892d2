// Up to ten pictures drawn by sequence number, and the frame-by-frame animation.
#include "engine/imglist.h"

#include <new>

#include "engine/pcximage.h"

namespace {

constexpr int kSlots = 10;

// The picture a sequence number shows, or null when the number or its entry
// lies outside the tables: such numbers draw nothing.
const PCXImage* Picture(const ImageList& List, int SeqNo) {
    if (SeqNo < 0 || SeqNo >= List.NetSequence || SeqNo >= kSlots) {
        return nullptr;
    }
    const int Slot = List.Sequence[SeqNo];
    if (Slot < 0 || Slot >= kSlots) {
        return nullptr;
    }
    return List.Images[Slot];
}

}  // namespace

ImageList::ImageList() : CurrentImage(-1), NetImages(0), FrameCount(0), Images{}, Sequence{}, NetSequence(0) {}

ImageList::~ImageList() {
    for (PCXImage*& Slot : Images) {
        delete Slot;
        Slot = nullptr;
    }
}

char ImageList::AddImage(const char* FileName) {
    if (NetImages >= kSlots || NetSequence >= kSlots) {
        return 0;
    }
    PCXImage* Added = new (std::nothrow) PCXImage;
    if (Added == nullptr) {
        return 0;
    }
    if (!Added->LoadPCX(FileName, nullptr)) {
        delete Added;
        return 0;
    }
    // Centred on the drawing position, halves rounded down.
    Added->OriginX = static_cast<std::int16_t>(-(Added->Width / 2));
    Added->OriginY = static_cast<std::int16_t>(-(Added->Height / 2));
    Images[NetImages] = Added;
    Sequence[NetSequence] = NetImages;
    ++NetSequence;
    ++NetImages;
    return 1;
}

void ImageList::Display(std::int8_t SeqNo, Point2D Pos, std::uint8_t* Bufr) const {
    if (const PCXImage* Shown = Picture(*this, SeqNo)) {
        Shown->Display(Pos, Bufr);
    }
}

void ImageList::DisplayOpaque(std::int8_t SeqNo, Point2D Pos, std::uint8_t* Bufr) const {
    if (const PCXImage* Shown = Picture(*this, SeqNo)) {
        Shown->DisplayOpaque(Pos, Bufr);
    }
}

// One call per frame: each entry from Start to End shows for MaxFrm calls,
// and the call that ends the run returns 0 and leaves the list idle.
char ImageList::Play(std::int8_t Start, std::int8_t End, const Point2D* Pos, std::uint8_t* Bufr, std::int8_t MaxFrm) {
    if (CurrentImage == -1) {
        CurrentImage = Start;
        FrameCount = 0;
    }
    if (const PCXImage* Shown = Picture(*this, CurrentImage)) {
        Shown->Display(*Pos, Bufr);
    }
    FrameCount = static_cast<std::int8_t>(FrameCount + 1);
    if (FrameCount == MaxFrm) {
        FrameCount = 0;
        CurrentImage = static_cast<std::int8_t>(CurrentImage + 1);
    }
    if (CurrentImage > End) {
        CurrentImage = -1;
        FrameCount = 0;
        return 0;
    }
    return 1;
}

void ImageList::Reset() {
    for (PCXImage*& Slot : Images) {
        delete Slot;
        Slot = nullptr;
    }
    FrameCount = 0;
    NetImages = 0;
    NetSequence = 0;
    CurrentImage = -1;
}
