#include "host/sdl/notes.h"

namespace host {

namespace {

constexpr std::int64_t kNoteNs = 2'000'000'000;  // how long a note stays

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::string NoteOf(const SavedFile& file) {
    switch (file.kind) {
        case SavedFile::Kind::Shot:
            return file.ok ? "SAVED " + file.path : "SHOT NOT SAVED";
        case SavedFile::Kind::VideoStarted:
            return file.ok ? "VIDEO " + file.path : "VIDEO NOT SAVED";
        case SavedFile::Kind::Video:
            return file.ok ? "SAVED " + file.path : "VIDEO NOT SAVED";
        case SavedFile::Kind::ClipStarted:
            return file.ok ? "CLIP " + file.path : "CLIP NOT SAVED";
        case SavedFile::Kind::Clip:
            return file.ok ? "SAVED " + file.path : "CLIP NOT SAVED";
        case SavedFile::Kind::Recording:
            return file.ok ? "SAVED " + file.path : "RECORDING NOT SAVED";
        case SavedFile::Kind::Replay:  // an entry's own business
        case SavedFile::Kind::ReplayRemoved:
            return {};
    }
    return {};
}

void Notes::Note(const std::string& text, std::int64_t now) {
    if (!shown_ || text.empty()) return;
    note_ = Upper(text);
    until_ = now + kNoteNs;
}

void Notes::Saved(const SavedFile& file, std::int64_t now) {
    Note(NoteOf(file), now);
}

void Notes::Announced(const Announcement& news, std::int64_t now) {
    if (news.kind == Announcement::Kind::SoundOn) Note("SOUND ON", now);
    if (news.kind == Announcement::Kind::SoundOff) Note("SOUND OFF", now);
}

Overlay Notes::Current(std::int64_t now, bool paused, bool fast) {
    Overlay overlay;
    if (paused) overlay.mark = "PAUSED";
    if (fast && shown_) overlay.note = "FAST";
    if (!note_.empty() && now < until_) overlay.note = note_;
    if (now >= until_) note_.clear();
    return overlay;
}

}  // namespace host
