// The machine's state in one place: every device of the PC and the program's
// own globals, kept and put back through one list each, read both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "pc/keyboard.h"

namespace pc {

// A named part of the list and the bytes it keeps.
struct StatePart {
    std::string name;
    std::size_t bytes = 0;
};

// One pass over a list of fields: it keeps them into bytes, or puts them back
// from bytes kept by the same list. A put-back that meets bytes the list did
// not write fails and reads no further.
class Archive {
public:
    static Archive Keeping(std::vector<std::uint8_t>& bytes) { return Archive(&bytes, nullptr); }
    static Archive PuttingBack(const std::vector<std::uint8_t>& bytes) { return Archive(nullptr, &bytes); }
    // Keeping, with where each named part begins in the bytes.
    static Archive Measuring(std::vector<std::uint8_t>& bytes, std::vector<StatePart>& starts) {
        Archive a(&bytes, nullptr);
        a.starts_ = &starts;
        return a;
    }

    // The list's parts are named as it goes, so that what a state holds can
    // be counted by the list itself; only a measuring pass hears them.
    Archive& Part(const char* name) {
        if (starts_ != nullptr) starts_->push_back({name, out_->size()});
        return *this;
    }

    bool PutsBack() const { return in_ != nullptr; }
    bool Failed() const { return failed_; }
    // Every byte read: a put-back that stops short read another list's bytes.
    bool AtEnd() const { return in_ == nullptr || at_ == in_->size(); }
    void Fail() { failed_ = true; }

    template <typename T>
    requires std::is_trivially_copyable_v<T> Archive& operator()(T& value) {
        Bytes(&value, sizeof value);
        return *this;
    }
    // The game's key tables are volatile: they go through a plain copy.
    template <std::size_t N>
    Archive& operator()(volatile std::uint8_t (&table)[N]) {
        std::uint8_t copy[N];
        for (std::size_t i = 0; i < N; ++i) copy[i] = table[i];
        (*this)(copy);
        if (PutsBack() && !failed_)
            for (std::size_t i = 0; i < N; ++i) table[i] = copy[i];
        return *this;
    }
    Archive& operator()(std::string& text);
    template <typename T>
    Archive& operator()(std::deque<T>& queue) {
        std::uint32_t n = static_cast<std::uint32_t>(queue.size());
        (*this)(n);
        if (PutsBack()) {
            if (failed_ || n > Left() / sizeof(T)) return Fail(), *this;
            queue.assign(n, T{});
        }
        for (T& item : queue) (*this)(item);
        return *this;
    }
    void Bytes(void* data, std::size_t n);

    // What the program loads rather than keeps (a picture's size): kept to be
    // compared, so that a state is never put back over other pictures.
    template <typename T>
    requires std::is_trivially_copyable_v<T> Archive& Same(const T& value) {
        T kept;
        std::memcpy(&kept, &value, sizeof value);
        (*this)(kept);
        if (PutsBack() && std::memcmp(&kept, &value, sizeof value) != 0) Fail();
        return *this;
    }
    // An interrupt vector, kept as the name its handler was given.
    Archive& Handler(InterruptHandler& handler);
    // A pointer to one of a few objects, kept as its place in the list.
    template <typename T>
    Archive& OneOf(T*& pointer, std::initializer_list<T*> known) {
        std::uint8_t place = 0xFF;
        for (std::size_t i = 0; i < known.size() && place == 0xFF; ++i)
            if (known.begin()[i] == pointer) place = static_cast<std::uint8_t>(i);
        if (!PutsBack() && place == 0xFF) Fail();
        (*this)(place);
        if (PutsBack() && !failed_) {
            if (place >= known.size()) return Fail(), *this;
            pointer = known.begin()[place];
        }
        return *this;
    }

private:
    Archive(std::vector<std::uint8_t>* out, const std::vector<std::uint8_t>* in) : out_(out), in_(in) {}
    std::size_t Left() const { return in_->size() - at_; }

    std::vector<std::uint8_t>* out_;
    const std::vector<std::uint8_t>* in_;
    std::vector<StatePart>* starts_ = nullptr;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// Names a handler that interrupt vectors may hold, so that the vector table
// is kept by name: "SystemKeyboardHandler" is named by the PC itself.
void NameHandler(const char* name, InterruptHandler handler);

// What the program running on the machine gives for its state. Only the
// program knows where it stands: it says when its state may be kept.
struct ProgramState {
    // Why the program's state cannot be kept now; null when it can.
    const char* (*Unkeepable)() = nullptr;
    // The program's globals, in the same order both ways; run first on a
    // put-back, so that what the program loads again may touch the devices.
    void (*List)(Archive& archive) = nullptr;
    // From the poll where the state was kept: on to the point where the next
    // frame's picture is in video memory.
    void (*PlayOn)() = nullptr;
};
void SetProgramState(const ProgramState& program);

// Keeps the whole machine into state, or says why it cannot (refused, the
// state is left as it was; a part without a name empties it). Only at a poll
// of the host.
std::string KeepState(std::vector<std::uint8_t>& state);
// What a state kept now would hold, part by part in the list's order, or why
// it cannot be kept (as KeepState; parts is then empty).
std::string StateParts(std::vector<StatePart>& parts);
// Puts the machine back as it was kept, or says why not; a put-back that
// fails leaves the machine as it stood.
std::string PutBackState(const std::vector<std::uint8_t>& state);

// While the machine runs unseen, the host hears nothing of it: no picture, no
// poll, no sound, no trace and no announcement reach it.
void RunUnseen(bool unseen);

}  // namespace pc
