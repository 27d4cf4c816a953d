/*
 * Implements the scripted devices. Each FakeDevice writes into a FakeLine that it shares with the
 * test: accepted bytes wait in `kept` until a poll or drain moves them to `taken`, in an order set
 * by the line's mode, and every call is counted. Write starts a write, AwaitRoom and Completed
 * poll it, and Drain ends it; once broken_ is set, Write, Completed, AwaitRoom and Drain all fail.
 * FakeOpener hands out devices only for names given to Add, throws DeviceError with ENOENT for
 * anything else, and records every name and target it was asked for.
 */
#include "fake_platform.h"

#include <algorithm>
#include <cerrno>

#include "port/port_codes.h"

namespace tavelin::testing {

// Counting opens lets a test see a reopen; the destructor clears `open` again.
FakeDevice::FakeDevice(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {
    line_->open = true;
    ++line_->opens;
}

FakeDevice::~FakeDevice() {
    line_->open = false;
}

// Moves every kept byte to taken, oldest first, so delivered bytes keep write order.
void FakeDevice::Take() {
    line_->taken.insert(line_->taken.end(), line_->kept.begin(), line_->kept.end());
    line_->kept.clear();
}

WriteResult FakeDevice::Write(std::span<const std::uint8_t> data) {
    ++line_->writeCalls;
    if (broken_) return WriteResult::Failed;
    switch (line_->mode) {
        case FakeLine::Mode::TakeAll:
            // Bytes kept by an earlier write go out before this one's, so order holds even after a
            // mode change.
            Take();
            line_->taken.insert(line_->taken.end(), data.begin(), data.end());
            return WriteResult::Done;
        case FakeLine::Mode::Fail: {
            // Room left before the failure point, clamped so it never goes below zero. Example:
            // failAfter 100, 60 taken, a 50-byte write: room 40, 40 bytes taken, and the device
            // breaks with failError.
            const auto room = line_->failAfter - std::min(line_->failAfter, BytesTaken());
            const auto n = std::min<std::size_t>(room, data.size());
            line_->taken.insert(line_->taken.end(), data.begin(), data.begin() + n);
            if (n == data.size()) return WriteResult::Done;
            broken_ = true;
            error_ = line_->failError;
            return WriteResult::Failed;
        }
        case FakeLine::Mode::Pending:
        case FakeLine::Mode::Never:
            line_->kept.insert(line_->kept.end(), data.begin(), data.end());
            // Each pending write restarts the poll count, so the count runs from the latest write.
            pollsLeft_ = line_->pollsToComplete;
            return WriteResult::Pending;
    }
    // Reached only for a mode not handled above.
    return WriteResult::Failed;
}

bool FakeDevice::Completed() {
    ++line_->completedCalls;
    if (broken_) return false;
    // Nothing pending counts as complete in every mode; in TakeAll a check delivers what is kept,
    // while Pending bytes move only through AwaitRoom or Drain.
    if (line_->kept.empty()) return true;
    if (line_->mode == FakeLine::Mode::TakeAll) Take();
    return line_->kept.empty();
}

// Each wait is one poll of a pending write.
bool FakeDevice::AwaitRoom(int) {
    ++line_->awaitCalls;
    if (broken_) return false;
    // The count reaches its end on the pollsToComplete-th call: with 3, the values seen are 3, 2,
    // 1 and the third call delivers; with 0 or 1 the first call does.
    if (line_->mode == FakeLine::Mode::Pending && pollsLeft_-- <= 1) Take();
    return Completed();
}

// The timing arguments are not used: everything kept is delivered unless the mode is Never, which
// leaves bytes kept and reports ETIMEDOUT.
bool FakeDevice::Drain(int, int, const Pump&) {
    if (broken_) return false;
    if (line_->mode != FakeLine::Mode::Never) Take();
    if (!line_->kept.empty()) error_ = ETIMEDOUT;
    return line_->kept.empty();
}

bool FakeDevice::GetState(SerialState& state) {
    ++line_->getStateCalls;
    state = state_;
    return true;
}

bool FakeDevice::SetState(const SerialState& state) {
    // A refused state sets the scripted errno and is neither recorded nor applied.
    if (!line_->setStateOk) {
        error_ = line_->setStateError;
        return false;
    }
    line_->statesSet.push_back(state);
    state_ = state;
    return true;
}

Cts FakeDevice::ClearToSend() {
    ++line_->ctsReads;
    return line_->cts;
}

std::shared_ptr<FakeLine> FakeOpener::Add(const std::string& name, std::int32_t kind) {
    auto line = std::make_shared<FakeLine>();
    line->path = PathOf(name);
    line->kind = kind;
    lines_[name] = line;
    return line;
}

// Port names from PortTable map to their device path; table rows with an empty name are skipped,
// and any other name is returned as the path.
std::string FakeOpener::PathOf(std::string_view name) const {
    for (const auto& e : PortTable)
        if (!e.DeviceName.empty() && e.DeviceName == name) return std::string(e.LinuxDevice);
    return std::string(name);
}

std::unique_ptr<Device> FakeOpener::OpenName(std::string_view name) {
    // Recorded before the lookup, so failed opens show up in `opened` too.
    opened.emplace_back(name);
    const auto found = lines_.find(name);
    if (found == lines_.end()) throw DeviceError(ENOENT, PathOf(name), "open " + std::string(name));
    return std::make_unique<FakeDevice>(found->second);
}

// The credentials prompt is not used; kind and path come from what the test gave Add.
OpenedTarget FakeOpener::OpenTarget(std::string_view target, CredentialsPrompt*) {
    opened.emplace_back(target);
    const auto found = lines_.find(target);
    if (found == lines_.end())
        throw DeviceError(ENOENT, std::string(target), "open " + std::string(target));
    OpenedTarget t;
    t.device = std::make_unique<FakeDevice>(found->second);
    t.kind = found->second->kind;
    t.path = found->second->path;
    return t;
}

// Each reader reads the test's `snapshot` field.
std::unique_ptr<RegistryReader> FakeRegistry::Open() {
    return std::make_unique<SnapshotRegistryReader>(snapshot);
}

}  // namespace tavelin::testing
