/*
 * Gives each OpenedFace a FreeType library of its own and opens the face from a shared FontSource
 * through a stream record that the face keeps, so the source and the stream live as long as the
 * face. When an open fails, a shrunken file is checked for first. Error codes become text from
 * FreeType's own error list.
 */
#include "font/freetype_util.h"

#include <fmt/format.h>

#include <stdexcept>

#include "font/font_error.h"

namespace tavelin {

FreeTypeLibrary::FreeTypeLibrary() {
    if (FT_Error err = FT_Init_FreeType(&lib_))
        throw std::runtime_error("FreeType could not start: " + FreeTypeErrorText(err));
}

FreeTypeLibrary::~FreeTypeLibrary() {
    FT_Done_FreeType(lib_);
}

OpenedFace::OpenedFace(const std::string& path, int index, std::string_view font)
    : source_(OpenFontSource(path)) {
    if (FT_Error err = source_->OpenFace(lib_.get(), index, stream_, &face_)) {
        // Cleared so that the destructor frees nothing when the open failed.
        face_ = nullptr;
        // A file that shrank is reported ahead of FreeType's error, since it is the likelier
        // cause.
        CheckUnchanged();
        std::string what = font == path ? "the font file " + path
                                        : "the font " + std::string(font) + " (" + path + ")";
        throw FontError("cannot read " + what + ": " + FreeTypeErrorText(err) +
                        "; give a TrueType or OpenType font file or an installed family name");
    }
}

void OpenedFace::CheckUnchanged() const {
    if (source_->Changed())
        throw FontError("the font file " + source_->Path() +
                        " changed while it was read (it is shorter now): try again once it is "
                        "complete");
}

OpenedFace::~OpenedFace() {
    if (face_) FT_Done_Face(face_);
}

std::string FreeTypeErrorText(FT_Error err) {
    // The error list header builds its own table when these are defined.
    // clang-format off
#undef FTERRORS_H_
// These macros turn each FT_ERRORDEF entry into a {code, text} pair and end the list with a
// null-text entry, which the loop below skips.
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}}
    static const struct {
        int code;
        const char* text;
    } kErrors[] =
#include FT_ERRORS_H
    ;
    // clang-format on
    for (const auto& e : kErrors)
        if (e.text && e.code == err) return e.text;
    return fmt::format("FreeType error {:#x}", err);
}

}  // namespace tavelin
