#pragma once
// A font that cannot be used: an unknown family, an unreadable file, a face with no outlines.
// The text names the font and says what to do.
#include <stdexcept>

namespace tavelin {

class FontError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tavelin
