#pragma once
// Finding the file of a face: by family name through fontconfig, or a font file named directly.
#include <string>
#include <string_view>

namespace tavelin {

struct FontFile {
    std::string path;
    int index = 0;        // face index within a collection
    std::string family;   // the family as the user named it, or as the file names itself
    bool bold = false;    // the face itself is bold
    bool italic = false;  // the face itself is italic or oblique
};

// A path rather than a family name: it holds a '/' or ends in a font file extension.
bool LooksLikeFontFile(std::string_view face);

// The installed face of the family closest to the style; a font file is taken as it is (a
// collection gives its first face). Only an installed family is accepted: no stand-in.
// Throws FontError naming the family or the file.
FontFile LocateFont(std::string_view familyOrFile, bool bold = false, bool italic = false);

// Family names compare as fontconfig compares them: case and blanks ignored.
bool FamilyNamesEqual(std::string_view a, std::string_view b);

// Whether fontconfig knows a family by this name (case and blanks ignored).
bool FamilyInstalled(std::string_view family);

}  // namespace tavelin
