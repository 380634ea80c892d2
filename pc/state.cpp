// The machine's state: the devices' lists and the program's, in one order.
#include "pc/state.h"

#include <cstring>
#include <utility>

#include "pc/internal.h"

namespace pc {
namespace {

// The first bytes of a state: a state of another build's lists is refused.
constexpr std::uint32_t kStateMark = 0x534B5331;  // "SKS1"

ProgramState program;
std::uint64_t putBacks = 0;

std::vector<std::pair<std::string, InterruptHandler>>& Names() {
    static std::vector<std::pair<std::string, InterruptHandler>> names{
        {"SystemKeyboardHandler", &SystemKeyboardHandler}};
    return names;
}

// The one list of the machine, the same both ways: the program first, so
// that what it loads again on a put-back is then overwritten by the devices.
void MachineList(Archive& a) {
    std::uint32_t mark = kStateMark;
    a.Part("the state's mark")(mark);
    if (mark != kStateMark) return a.Fail();
    program.List(a);
    detail::ClockState(a.Part("pc: the clock (time, retraces, the period shown)"));
    detail::VgaState(a.Part("pc: the VGA (video memory, the DAC, the mode, the cursor)"));
    detail::KeyboardState(a.Part("pc: the keyboard (the vectors by name, the port, the BIOS buffer, shifts)"));
    detail::SpeakerState(a.Part("pc: the speaker"));
    detail::DosState(a.Part("pc: DOS (the random numbers)"));
    detail::PortsState(a.Part("pc: the ports (interrupts enabled)"));
}

std::string Refusal() {
    if (detail::AttachedHost() == nullptr) return "the machine is off or running unseen";
    if (program.List == nullptr) return "the program keeps no state";
    if (const char* why = program.Unkeepable()) return why;
    return {};
}

// Into the bytes' own room: a state is kept at every retrace in play, and a
// fresh block of its size would cost more than the keeping.
void KeepAll(std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    Archive a = Archive::Keeping(bytes);
    MachineList(a);
    if (a.Failed()) bytes.clear();
}

std::string PutBackAll(const std::vector<std::uint8_t>& state) {
    // Kept first, so that a state that turns out wrong half-way leaves the
    // machine as it stood rather than half put back.
    static std::vector<std::uint8_t> standing;
    KeepAll(standing);
    if (standing.empty()) return "a part of the state has no name to keep it by";
    Archive a = Archive::PuttingBack(state);
    MachineList(a);
    if (!a.Failed() && a.AtEnd()) {
        ++putBacks;
        return {};
    }
    Archive undo = Archive::PuttingBack(standing);
    MachineList(undo);
    return "the state is not one this machine kept";
}

// The host's view. Once run ahead, the program stands past its poll while
// the host is still in it: only the state kept there can be put back.
class StateOfTheMachine final : public host::Machine {
public:
    std::string Unkeepable() const override { return ranAhead_ ? "the machine has run ahead" : Refusal(); }
    std::string Keep(std::vector<std::uint8_t>& state) override {
        if (ranAhead_) return "the machine has run ahead";
        return KeepState(state);
    }
    std::string PutBack(const std::vector<std::uint8_t>& state) override {
        if (!ranAhead_) return PutBackState(state);
        ranAhead_ = false;
        return PutBackAll(state);
    }
    host::Screen RunAhead() override {
        if (!ranAhead_ && Refusal().empty()) {
            ranAhead_ = true;
            RunUnseen(true);
            program.PlayOn();
            RunUnseen(false);
        }
        return detail::CurrentScreen();
    }
    void PowerOn() { ranAhead_ = false; }

private:
    bool ranAhead_ = false;
};

StateOfTheMachine& TheOne() {
    static StateOfTheMachine machine;
    return machine;
}

}  // namespace

namespace detail {
host::Machine& TheMachine() {
    return TheOne();
}
std::uint64_t PutBacks() {
    return putBacks;
}
}  // namespace detail

Archive& Archive::operator()(std::string& text) {
    std::uint32_t n = static_cast<std::uint32_t>(text.size());
    (*this)(n);
    if (PutsBack()) {
        if (failed_ || n > Left()) return Fail(), *this;
        text.resize(n);
    }
    Bytes(text.data(), n);
    return *this;
}

void Archive::Bytes(void* data, std::size_t n) {
    if (out_ != nullptr) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_->insert(out_->end(), p, p + n);
        return;
    }
    if (failed_ || n > Left()) return Fail();
    std::memcpy(data, in_->data() + at_, n);
    at_ += n;
}

Archive& Archive::Handler(InterruptHandler& handler) {
    // Most vectors are empty: a byte says so, and only a handler has a name.
    std::uint8_t present = handler != nullptr;
    (*this)(present);
    if (PutsBack() && !failed_ && present == 0) {
        handler = nullptr;
        return *this;
    }
    if (present == 0 || failed_) return *this;
    std::string name;
    if (!PutsBack()) {
        for (const auto& [known, h] : Names())
            if (h == handler) name = known;
        if (name.empty()) Fail();  // a handler nobody named cannot be found again
    }
    (*this)(name);
    if (!PutsBack() || failed_) return *this;
    for (const auto& [known, h] : Names())
        if (known == name) {
            handler = h;
            return *this;
        }
    Fail();
    return *this;
}

void NameHandler(const char* name, InterruptHandler handler) {
    for (auto& [known, h] : Names())
        if (known == name) {
            h = handler;
            return;
        }
    Names().emplace_back(name, handler);
}

void SetProgramState(const ProgramState& given) {
    program = given;
    TheOne().PowerOn();
}

std::string KeepState(std::vector<std::uint8_t>& state) {
    if (std::string why = Refusal(); !why.empty()) return why;
    KeepAll(state);
    if (state.empty()) return "a part of the state has no name to keep it by";
    return {};
}

std::string StateParts(std::vector<StatePart>& parts) {
    parts.clear();
    if (std::string why = Refusal(); !why.empty()) return why;
    std::vector<std::uint8_t> bytes;
    std::vector<StatePart> starts;
    Archive a = Archive::Measuring(bytes, starts);
    MachineList(a);
    if (a.Failed()) return "a part of the state has no name to keep it by";
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1].bytes : bytes.size();
        parts.push_back({starts[i].name, end - starts[i].bytes});
    }
    return {};
}

std::string PutBackState(const std::vector<std::uint8_t>& state) {
    if (std::string why = Refusal(); !why.empty()) return why;
    return PutBackAll(state);
}

}  // namespace pc
