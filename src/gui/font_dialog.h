#pragma once
// The font the download uses, kept between downloads, and the chooser that changes it.
#include <QColor>
#include <QObject>
#include <QString>
#include <cstdint>

#include "font/chosen_font.h"
#include "profiles/charset_profiles.h"

class QWidget;

namespace tavelin::gui {

class ModalRunner;

// Face, character set, size, colour and style, as the chooser shows and returns them.
struct FontSettings {
    QString face;  // as set: a Windows name ("MS Mincho") or an installed family
    std::uint8_t charset = SHIFTJIS_CHARSET;
    int pointSize = 24;
    QColor color = Qt::black;
    FontStyle style;
};

// The font as the core takes it, with the face as the settings name it.
ChosenFont ToChosenFont(const FontSettings& settings);

class FontDialog final : public QObject {
    Q_OBJECT
  public:
    FontDialog(ModalRunner& modals, QWidget* owner);

    const FontSettings& Font() const { return font_; }
    void SetFace(const QString& face) { font_.face = face; }
    // The installed family the face stands for.
    QString ResolvedFace() const;

    int MinFontSize() const { return minFontSize_; }
    int MaxFontSize() const { return maxFontSize_; }
    // Limits the chooser to exactly one size, the glyph cell's.
    void LimitToSize(int size);

    // Runs the chooser; the profile's character set is the one its Script list proposes.
    // True when the user confirmed a font, which then stays for the next run.
    bool Execute(const CharsetProfile& profile);

    ChosenFont Chosen() const;

  private:
    ModalRunner& modals_;
    QWidget* owner_;
    FontSettings font_;
    int minFontSize_ = 24;
    int maxFontSize_ = 24;
};

}  // namespace tavelin::gui
