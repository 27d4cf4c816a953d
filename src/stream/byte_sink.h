#pragma once
// Anything the printer's bytes can be written to: a port, or memory in a test.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavelin {

// The three writes a printer command needs. Each answers whether its bytes went out. WriteLine
// ends the text with CR, and with LF too unless the text begins with "Q".
template <class T>
concept ByteSink = requires(T& sink, std::uint8_t byte, std::uint8_t* data, int length,
                            const char* text) {
    { sink.WriteByte(byte) } -> std::convertible_to<bool>;
    { sink.WriteBuffer(data, length) } -> std::convertible_to<bool>;
    { sink.WriteLine(text) } -> std::convertible_to<bool>;
};

// A non-owning reference to any ByteSink, so the framing is compiled once.
class ByteSinkRef {
  public:
    template <ByteSink S>
    requires(!std::same_as<S, ByteSinkRef>)
        ByteSinkRef(S& sink)  // NOLINT: converts implicitly on purpose
        : sink_(&sink),
          byte_([](void* s, std::uint8_t b) { return bool(static_cast<S*>(s)->WriteByte(b)); }),
          buffer_([](void* s, std::uint8_t* p, int n) {
              return bool(static_cast<S*>(s)->WriteBuffer(p, n));
          }),
          line_([](void* s, const char* t) { return bool(static_cast<S*>(s)->WriteLine(t)); }) {}

    bool WriteByte(std::uint8_t b) const { return byte_(sink_, b); }
    bool WriteBuffer(std::uint8_t* p, int n) const { return buffer_(sink_, p, n); }
    bool WriteLine(const char* text) const { return line_(sink_, text); }

  private:
    void* sink_;
    bool (*byte_)(void*, std::uint8_t);
    bool (*buffer_)(void*, std::uint8_t*, int);
    bool (*line_)(void*, const char*);
};

// How many bytes WriteLine puts out for a text.
inline std::int64_t LineLength(std::string_view text) {
    return std::int64_t(text.size()) + (text.starts_with('Q') ? 1 : 2);
}

// How far a command's bytes got.
struct SendResult {
    std::int64_t BytesSent = 0;  // bytes of writes that reported success, in stream order
    std::int64_t TotalBytes = 0;
    int RefusedWrites = 0;  // writes that gave up; a port may still send their bytes later
    bool Complete() const { return BytesSent == TotalBytes; }
};

// Counts the bytes of the writes that went out.
class CountingSink {
  public:
    explicit CountingSink(ByteSinkRef port) : port_(port) {}

    bool Byte(std::uint8_t b) { return Count(port_.WriteByte(b), 1); }
    bool Buffer(std::uint8_t* p, int n) { return Count(port_.WriteBuffer(p, n), n); }
    bool Line(const char* text) { return Count(port_.WriteLine(text), LineLength(text)); }
    std::int64_t Sent() const { return sent_; }
    int Refused() const { return refused_; }

  private:
    bool Count(bool ok, std::int64_t n) {
        if (ok)
            sent_ += n;
        else
            ++refused_;
        return ok;
    }
    ByteSinkRef port_;
    std::int64_t sent_ = 0;
    int refused_ = 0;
};

}  // namespace tavelin
