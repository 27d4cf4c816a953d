#pragma once
// What the font chooser asks of the installed fonts, in Qt's terms.
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "charset_profiles.h"
#include "chosen_font.h"

namespace tavelin::gui {

// Existing scalable families whose glyphs fit a dot-matrix cell, sorted.
QStringList CellFitFamilies();

// The Windows character sets the family can be used in, in the order a Script list shows them.
std::vector<std::uint8_t> SupportedCharsets(const QString& family);

// What a Script list calls a character set: "CHINESE_BIG5", "Japanese", ...
QString CharsetName(std::uint8_t charset);

// The installed family a face name stands for; Windows faces map to their free counterparts.
QString ResolveFace(const QString& face);

// The profile's default face as text, or empty when it has none.
QString DefaultFaceOf(const CharsetProfile& profile);

// A few characters of the character set drawn with the font as the printer gets them: one
// cell per character, black ink on white.
QImage DrawSample(const ChosenFont& font, int cellSize);

}  // namespace tavelin::gui
