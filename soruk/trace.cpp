// The per-frame trace: one JSON line of the game state as it stands once the
// frame has been shown. Headless runs write tens of thousands of these, so
// the line is built in a fixed buffer with no streams and no allocation.
#include <charconv>
#include <cstring>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "soruk/game.h"

namespace {

// Appends to a fixed buffer through the cursor At, which never passes End. A piece that does not
// fit is dropped without an error, and later shorter pieces may still go in.
class Line {
public:
    void Text(const char* s) {
        const std::size_t n = std::strlen(s);
        if (n > static_cast<std::size_t>(End - At)) return;
        std::memcpy(At, s, n);
        At += n;
    }
    void Char(char c) {
        if (At < End) *At++ = c;
    }
    void Int(long long v) {
        // On overflow to_chars reports an error and At stays put, so no part of a number is kept.
        const auto r = std::to_chars(At, End, v);
        if (r.ec == std::errc()) At = r.ptr;
    }
    // "name":value,
    void Field(const char* name, long long v) {
        Char('"');
        Text(name);
        Text("\":");
        Int(v);
        // The comma is unconditional, so another member must follow before the closing brace.
        Char(',');
    }
    // Values are told apart by position alone: SpriteSpec1 is sixth after velocities, as in
    // [1,160,150,5,0,2], but fourth without them, as in [1,160,150,2].
    void Sprite(const Sprite2D& S, bool Velocity, bool WithSpriteSpec1) {
        Char('[');
        Int(S.Active);
        Char(',');
        Int(S.Pos.X);
        Char(',');
        Int(S.Pos.Y);
        if (Velocity) {
            Char(',');
            Int(S.VelocityX);
            Char(',');
            Int(S.VelocityY);
        }
        if (WithSpriteSpec1) {
            Char(',');
            Int(S.SpriteSpec1);
        }
        Char(']');
    }
    void Sprites(const char* name, const Sprite2D* S, int Count, bool Velocity, bool WithSpriteSpec1) {
        Char('"');
        Text(name);
        Text("\":[");
        for (int i = 0; i < Count; ++i) {
            if (i != 0) Char(',');
            Sprite(S[i], Velocity, WithSpriteSpec1);
        }
        Text("],");
    }
    // The view points into Buf without a terminating zero and is valid only while this Line lives.
    std::string_view View() const { return {Buf, static_cast<std::size_t>(At - Buf)}; }

private:
    char Buf[4096];
    // Both pointers aim into this object's own Buf, so a copied Line would still point at the
    // original's.
    char* At = Buf;
    char* const End = Buf + sizeof Buf;
};

}  // namespace

void TraceFrame() {
    if (!pc::Tracing()) return;
    Line L;
    L.Char('{');
    L.Field("retrace", static_cast<long long>(pc::RetraceCount()));
    L.Field("frame", LevelFrame);
    L.Field("Level", Level);
    L.Field("Score", Score);
    L.Field("NumberOfArrows", NumberOfArrows);
    L.Field("IsPlay", IsPlay);
    L.Field("IsGame", IsGame);
    L.Field("Shoot", Shoot);
    L.Field("IsShot", IsShot);
    L.Field("FrameCount", FrameCount);
    L.Field("AuxFrameCount", AuxFrameCount);
    L.Field("IsSound", IsSound);
    L.Field("IncFlag", IncFlag);
    L.Text("\"Soruka\":[");
    L.Int(Soruka.Pos.X);
    L.Char(',');
    L.Int(Soruka.Pos.Y);
    L.Text("],");
    L.Sprites("Arrow", Arrow, 10, false, false);
    L.Sprites("NormalTarget", NormalTarget, 3, true, true);
    L.Sprites("AuxillaryTarget", AuxillaryTarget, 4, true, true);
    // Only the first three of the ten Explosion slots are written.
    L.Sprites("Explosion", Explosion, 3, false, true);
    // The tone comes last because it is written without a trailing comma.
    L.Text("\"tone\":");
    L.Int(pc::SpeakerHz());
    L.Char('}');
    pc::Trace(L.View());
}
