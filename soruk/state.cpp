// Every global of the game in one place, so that they are constructed in
// this order and destroyed in reverse: game.h lists them with their start.
#include <new>
#include <type_traits>

#include "pc/dos.h"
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
