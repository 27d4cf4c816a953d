// A font file as a user may give one: read for its character sets, then drawn.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "font/font_catalog.h"
#include "font/font_error.h"
#include "font/freetype_util.h"

namespace {

// Never destroyed: the exit handler that removes the file runs after static destructors.
const std::string& FontPath() {
    static const auto* path = [] {
        auto* file = new std::string((std::filesystem::temp_directory_path() /
                                      ("tavelin-font-fuzz-" + std::to_string(getpid()) + ".ttf"))
                                         .string());
        std::atexit([] { std::filesystem::remove(FontPath()); });
        return file;
    }();
    return *path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(FontPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        tavelin::SupportedCharsets(FontPath());
        tavelin::OpenedFace face(FontPath(), 0, FontPath());
        FT_Set_Pixel_Sizes(face.get(), 0, 24);
        for (char32_t ch : {U'A', U'\u4E00', U'\uAC00', U'\u3042', U'\u570B'})
            FT_Load_Char(face.get(), ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
        face.CheckUnchanged();
    } catch (const tavelin::FontError&) {
    }
    return 0;
}
