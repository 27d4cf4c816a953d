#pragma once
// Small FreeType helpers: a library per owner (FreeType libraries are not shared between
// threads) and readable error texts.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace tavelin {

class FreeTypeLibrary {
  public:
    FreeTypeLibrary();  // throws std::runtime_error when FreeType cannot start
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    FT_Library get() const { return lib_; }

  private:
    FT_Library lib_ = nullptr;
};

std::string FreeTypeErrorText(FT_Error err);

}  // namespace tavelin
