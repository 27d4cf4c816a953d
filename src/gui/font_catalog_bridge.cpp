/*
 * Answers the font chooser's questions about installed fonts through QFontDatabase. Families count
 * as cell-fit when scalable and either CJK or fixed-pitch. A family's writing systems map to
 * Windows charset codes through kCharsets, which also gives each code its name. Three face names
 * are exact-match substitutions. A profile's default face is decoded from its byte form. A sample
 * image draws one character per square cell. The functions share no state and can be called in any
 * order.
 */
#include "font_catalog_bridge.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStringDecoder>

namespace tavelin::gui {

namespace {
struct CharsetEntry {
    std::uint8_t charset;
    QFontDatabase::WritingSystem system;
    const char* name;
};
// Row order is the order in which SupportedCharsets reports a family's sets.
constexpr CharsetEntry kCharsets[] = {
    {ANSI_CHARSET, QFontDatabase::Latin, "Western"},
    {SHIFTJIS_CHARSET, QFontDatabase::Japanese, "Japanese"},
    {HANGEUL_CHARSET, QFontDatabase::Korean, "Hangul"},
    {GB2312_CHARSET, QFontDatabase::SimplifiedChinese, "CHINESE_GB2312"},
    {CHINESEBIG5_CHARSET, QFontDatabase::TraditionalChinese, "CHINESE_BIG5"},
};
}  // namespace

QStringList CellFitFamilies() {
    QStringList fit;
    for (const auto& family : QFontDatabase::families()) {
        // A family that is not smoothly scalable is always skipped. CJK families stay whatever
        // their pitch; other families stay only if fixed-pitch.
        if (!QFontDatabase::isSmoothlyScalable(family)) continue;
        const auto systems = QFontDatabase::writingSystems(family);
        const bool cjk = systems.contains(QFontDatabase::Japanese) ||
                         systems.contains(QFontDatabase::Korean) ||
                         systems.contains(QFontDatabase::SimplifiedChinese) ||
                         systems.contains(QFontDatabase::TraditionalChinese);
        if (cjk || QFontDatabase::isFixedPitch(family)) fit.append(family);
    }
    // Case-insensitive order, so a lower-case family name does not sort after every capitalized
    // one.
    fit.sort(Qt::CaseInsensitive);
    return fit;
}

std::vector<std::uint8_t> SupportedCharsets(const QString& family) {
    std::vector<std::uint8_t> out;
    const auto systems = QFontDatabase::writingSystems(family);
    for (const auto& e : kCharsets)
        if (systems.contains(e.system)) out.push_back(e.charset);
    return out;
}

QString CharsetName(std::uint8_t charset) {
    // Johab has no row in the table, so it gets its name here. A code found nowhere comes back as
    // its number, for example 77 gives "77".
    if (charset == JOHAB_CHARSET) return QStringLiteral("Johab");
    for (const auto& e : kCharsets)
        if (e.charset == charset) return QString::fromLatin1(e.name);
    return QString::number(charset);
}

QString ResolveFace(const QString& face) {
    // Only these exact names are replaced; any other face comes back unchanged.
    if (face == QStringLiteral("MS Mincho")) return QStringLiteral("IPAMincho");
    if (face == QStringLiteral("細明體")) return QStringLiteral("AR PL UMing TW");
    if (face == QStringLiteral("新宋体")) return QStringLiteral("AR PL UMing CN");
    return face;
}

QString DefaultFaceOf(const CharsetProfile& profile) {
    if (profile.DefaultFace.empty()) return {};
    // Decodes as Big5 when the profile's first accepted set is Big5, and as GB2312 otherwise.
    const char* codec = profile.AcceptedCharsets[0] == CHINESEBIG5_CHARSET ? "Big5" : "GB2312";
    QStringDecoder decode(codec);
    return decode(QByteArrayView(profile.DefaultFace.data(),
                                 static_cast<qsizetype>(profile.DefaultFace.size())));
}

QImage DrawSample(const ChosenFont& font, int cellSize) {
    const QString text = QStringLiteral("AaBb中文");
    // Width is the cell times the six characters, for example 144×24 for a 24 cell.
    QImage image(cellSize * static_cast<int>(text.size()), cellSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont f(QString::fromStdString(font.face));
    f.setPixelSize(cellSize);
    // No antialiasing, so each pixel is plain black or white, as the printer's dots are.
    f.setStyleStrategy(QFont::NoAntialias);
    f.setBold(font.style.bold);
    f.setItalic(font.style.italic);
    f.setUnderline(font.style.underline);
    f.setStrikeOut(font.style.strikeout);
    painter.setFont(f);
    painter.setPen(Qt::black);
    for (int i = 0; i < text.size(); ++i)
        painter.drawText(QRect(i * cellSize, 0, cellSize, cellSize), Qt::AlignLeft | Qt::AlignTop,
                         text.mid(i, 1));
    return image;
}

}  // namespace tavelin::gui
