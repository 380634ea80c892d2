// The short notes the window shows the player over the picture ("SAVED
// SORUK-0001.PNG", "SOUND OFF") and the marks of the holds: what the session
// and the game tell the device, put in words.
#pragma once

#include <cstdint>
#include <string>

#include "host/device.h"
#include "host/host.h"
#include "host/sdl/overlay.h"

namespace host {

// The note for a file the session saved or began for the player; empty for
// one the player is not told of.
std::string NoteOf(const SavedFile& file);

class Notes {
public:
    // shown false: the player asked for no notes (the still mark stays).
    explicit Notes(bool shown) : shown_(shown) {}

    // Shows text in capitals from now (wall ns) for a while.
    void Note(const std::string& text, std::int64_t now);
    void Saved(const SavedFile& file, std::int64_t now);
    // The game turned its sound on or off; the rest of its news is not the
    // window's to tell.
    void Announced(const Announcement& news, std::int64_t now);

    // What goes over the picture now: "PAUSED" in the middle while paused,
    // the note (else "FAST" while the game is hurried) in the corner.
    Overlay Current(std::int64_t now, bool paused, bool fast);

private:
    bool shown_;
    std::string note_;
    std::int64_t until_ = 0;
};

}  // namespace host
