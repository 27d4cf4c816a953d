#pragma once
// Small FreeType helpers: a library per owner (FreeType libraries are not shared between
// threads), a face opened from a shared source of its file, and readable error texts.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <string_view>

#include "font/font_source.h"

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

// One face of a font file, with a library of its own: use it on one thread at a time.
class OpenedFace {
  public:
    // Throws FontError naming `font` (as the user named it) and the file when the face
    // cannot be read.
    OpenedFace(const std::string& path, int index, std::string_view font);
    ~OpenedFace();
    OpenedFace(const OpenedFace&) = delete;
    OpenedFace& operator=(const OpenedFace&) = delete;
    FT_Face get() const { return face_; }
    FT_Face operator->() const { return face_; }
    // Throws FontError when the file was found shorter than when it was opened: what was read
    // from it since may be wrong.
    void CheckUnchanged() const;

  private:
    FreeTypeLibrary lib_;
    std::shared_ptr<const FontSource> source_;
    FT_StreamRec stream_{};  // read through when the source is not in memory
    FT_Face face_ = nullptr;
};

std::string FreeTypeErrorText(FT_Error err);

}  // namespace tavelin
