#pragma once
// The font chooser of a download: only faces fit for a dot-matrix cell, one size (the cell's),
// the styles and effects, the character set to use the face in, and a sample of the dots.
#include <QDialog>
#include <cstdint>
#include <vector>

#include "gui/font_dialog.h"
#include "profiles/charset_profiles.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;

namespace tavelin::gui {

class FontChooser final : public QDialog {
    Q_OBJECT
  public:
    FontChooser(QWidget* parent, const FontSettings& start, int minSize, int maxSize,
                const CharsetProfile& profile);

    // What the user has picked so far; what the download gets once OK is pressed.
    FontSettings Choice() const;

    // Sets the face as a click in the list would; false when it is not offered.
    bool SelectFamily(const QString& family);
    // Sets the character set as a pick in the Script list would; false when it is not offered.
    bool SelectCharset(std::uint8_t charset);
    // The character sets the Script list offers now, in its order.
    std::vector<std::uint8_t> OfferedCharsets() const;
    // The sample as drawn at the cell size, before it is enlarged for the eye.
    const QImage& Sample() const { return sample_; }

  private:
    void FillScripts(std::uint8_t fallback);
    void UpdateSample();

    const CharsetProfile& profile_;
    int cellSize_;
    QListWidget* families_;
    QListWidget* styles_;
    QListWidget* sizes_;
    QCheckBox* strikeout_;
    QCheckBox* underline_;
    QComboBox* colors_;
    QComboBox* scripts_;
    QLabel* sampleView_;
    QDialogButtonBox* buttons_;
    QImage sample_;
    std::vector<std::vector<std::uint8_t>> charsets_;  // of each family, in list order
};

}  // namespace tavelin::gui
