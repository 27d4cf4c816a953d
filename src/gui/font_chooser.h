#pragma once
// The font chooser of a download: only faces fit for a dot-matrix cell, one size (the cell's),
// the styles and effects, the character set to use the face in, how well the face fits the
// set, and the user's own text drawn as the printer's dots.
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "font/font_catalog.h"
#include "gui/font_dialog.h"
#include "profiles/charset_profiles.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tavelin::gui {

class FontChooser final : public QDialog {
    Q_OBJECT
  public:
    FontChooser(QWidget* parent, const FontSettings& start, int minSize, int maxSize,
                const CharsetProfile& profile);
    ~FontChooser() override;

    // What the user has picked so far; what the download gets once OK is pressed.
    FontSettings Choice() const;

    // Sets the face as a click in the list would; false when it is not offered.
    bool SelectFamily(const QString& family);
    // Sets the character set as a pick in the Script list would; false when it is not offered.
    bool SelectCharset(std::uint8_t charset);
    // The character sets the Script list offers now, in its order, and those it lets the user
    // pick (the ones the download's set accepts).
    std::vector<std::uint8_t> OfferedCharsets() const;
    std::vector<std::uint8_t> EnabledCharsets() const;
    // The sample as drawn at the cell size, before it is enlarged for the eye.
    const QImage& Sample() const { return sample_; }
    // The line that says the chooser opened on another face than the one it was given; empty
    // when it did not.
    QString Notice() const;
    // What the face lacks of the set and how many glyphs the cell cuts; the cut count comes
    // once the face has been drawn in the background.
    QString FitCounts() const;
    bool CutCounted() const { return cutCounted_; }

  private:
    void FillScripts(std::uint8_t fallback);
    void UpdateSample();
    void UpdateFit();
    void StopCounting();
    // The face to open on when `face` cannot serve the set; empty when it can or none can.
    QString ServingStart(const QString& face);

    const CharsetProfile& profile_;
    int cellSize_;
    QListWidget* families_;
    QListWidget* styles_;
    QListWidget* sizes_;
    QCheckBox* strikeout_;
    QCheckBox* underline_;
    QComboBox* colors_;
    QComboBox* scripts_;
    QLabel* notice_;
    QLineEdit* sampleText_;
    QLabel* sampleView_;
    QLabel* fit_;
    QDialogButtonBox* buttons_;
    QImage sample_;
    std::vector<CellFamily> cellFamilies_;  // in list order
    QString lacking_;
    bool cutCounted_ = false;
    std::thread counter_;
    std::atomic<bool> stopCounting_{false};
    int counting_ = 0;  // which count the last one started is
};

}  // namespace tavelin::gui
