// Every global of the game in one place, so that they are constructed in
// this order and destroyed in reverse: game.h lists them with their start.
#include <new>
#include <type_traits>

#include "engine/keyboard.h"
#include "pc/dos.h"
#include "pc/state.h"
#include "pc/vga.h"
#include "soruk/game.h"

#define SORUK_DEFINE_VALUE(Type, Name, Start) Type Name = Start;
#define SORUK_DEFINE_OBJECT(Type, Name, Extent) Type Name Extent;
SORUK_GAME_STATE(SORUK_DEFINE_VALUE, SORUK_DEFINE_OBJECT)

namespace {

// Ends the object's life and begins a fresh one in its place, as at
// start-up; what the old one owned goes with it.
template <typename T>
void Renew(T& Object) {
    if constexpr (std::is_array_v<T>) {
        for (auto& Element : Object) Renew(Element);
    } else {
        Object.~T();
        ::new (static_cast<void*>(&Object)) T();
    }
}

}  // namespace

void ResetGameState() {
    // What the pointers hold of the game's own goes before they are cleared.
    pc::farfree(ScrnBuf);
    delete TargetCollisionMap;
    delete ArrowCollisionMap;
#define SORUK_RESET_VALUE(Type, Name, Start) Name = Start;
#define SORUK_RESET_OBJECT(Type, Name, Extent) Renew(Name);
    SORUK_GAME_STATE(SORUK_RESET_VALUE, SORUK_RESET_OBJECT)
#undef SORUK_RESET_VALUE
#undef SORUK_RESET_OBJECT
}

namespace {

// A scalar of the list as it is.
template <typename T>
requires std::is_arithmetic_v<T>
void KeepValue(pc::Archive& a, T& Value) {
    a(Value);
}

// The frame buffer's bytes; video memory is the VGA's and kept with it.
void KeepValue(pc::Archive& a, std::uint8_t*& Buffer) {
    a.Same(Buffer != nullptr);
    a.Same(Buffer == pc::VideoMemory());
    if (Buffer != nullptr && Buffer != pc::VideoMemory()) a.Bytes(Buffer, 64000);
}

// A map's mask is made from the level's picture; its bounds are the game's.
void KeepValue(pc::Archive& a, CollisionMap*& Map) {
    a.Same(Map != nullptr);
    if (Map != nullptr && !a.Failed()) a(Map->CMWidth)(Map->Width)(Map->Height)(Map->Sx)(Map->Sy)(Map->Ex)(Map->Ey);
}

void KeepObject(pc::Archive& a, Palette& P) {
    a(P.Red)(P.Green)(P.Blue);
}

void KeepObject(pc::Archive& a, Sprite2D& S) {
    a(S.ImageFlag)(S.Pos)(S.StartPoint)(S.EndPoint)(S.Active)(S.VelocityX)(S.VelocityY)(S.SpriteSpec1)(S.SpriteSpec2);
    // The game gives no sprite a picture of its own.
    a.OneOf(S.SPData, {static_cast<PCXImage*>(nullptr)});
    // A sprite left inactive by an earlier level still points at its map,
    // which is gone: the game sets the map again before it uses it.
    CollisionMap* Map = S.ColMap;
    if (Map != TargetCollisionMap && Map != ArrowCollisionMap) Map = nullptr;
    a.OneOf(Map, {static_cast<CollisionMap*>(nullptr), TargetCollisionMap, ArrowCollisionMap});
    if (a.PutsBack()) S.ColMap = Map;
}

void KeepObject(pc::Archive& a, ImageList& L) {
    a.Same(L.NetImages).Same(L.NetSequence).Same(L.Sequence);
    a(L.CurrentImage)(L.FrameCount);
}

// A picture is loaded, never kept: only its shape is compared.
void KeepObject(pc::Archive& a, PCXImage& I) {
    a.Same(I.Width).Same(I.Height).Same(I.OriginX).Same(I.OriginY);
}

void KeepObject(pc::Archive& a, HighScore& H) {
    a(H.Scr)(H.ScrFlnm)(H.Level)(H.Skipped);
}

template <typename T, std::size_t N>
void KeepObject(pc::Archive& a, T (&Objects)[N]) {
    for (T& Object : Objects) KeepObject(a, Object);
}

// A state kept on another level comes back onto that level's pictures,
// loaded again unseen: the level's set-up then gives way to the state.
void LoadLevelAgain(std::uint16_t Kept) {
    pc::RunUnseen(true);
    SetNormalKeysMode();
    ReleaseLevel();
    Level = Kept;
    InitLevel();
    pc::RunUnseen(false);
}

}  // namespace

const char* GameStateRefusal() {
    if (InRetraceWait == 0) return "the game is not in play (a screen, a fade or the name entry)";
    if (IsPlay == 0 || IsGame == 0) return "the level ends with this frame";
    return nullptr;
}

void GameStateList(pc::Archive& a) {
    std::uint16_t Pictures = Level;  // whose pictures are loaded
    a.Part("the game: the level whose pictures are loaded")(Pictures);
    if (a.PutsBack() && !a.Failed() && Pictures != Level) {
        if (Pictures < 1 || Pictures > 5) return a.Fail();
        LoadLevelAgain(Pictures);
    }
#define SORUK_KEEP_VALUE(Type, Name, Start) KeepValue(a.Part("the game: " #Name), Name);
#define SORUK_KEEP_OBJECT(Type, Name, Extent) KeepObject(a.Part("the game: " #Name #Extent), Name);
    SORUK_GAME_STATE(SORUK_KEEP_VALUE, SORUK_KEEP_OBJECT)
#undef SORUK_KEEP_VALUE
#undef SORUK_KEEP_OBJECT
    KeyboardHandlerState(a.Part("the engine: the keyboard handler (its vector by name, the key tables)"));
}
