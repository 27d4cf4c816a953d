/*
 * Builds and runs a font dialog for a download's profile: cell-fit families, four style rows, the
 * allowed sizes, effects, colour, an editable sample and a script list. The constructor first sets
 * the start state, then connects the signals, so setup triggers no updates; it draws the sample
 * and counts coverage once at the end. A family change refills the scripts. Changes redraw the
 * sample through DrawText and recount the fit: MeasureCoverage gives the missing count, and a
 * background thread renders the whole set to count glyphs cut by the cell. The counting_ ticket
 * and StopCounting make sure only the newest count is shown and only one thread runs; the
 * destructor joins it.
 */
#include "gui/font_chooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

#include "font/font_catalog.h"
#include "font/font_error.h"
#include "font/font_fit.h"
#include "font/font_lookup.h"
#include "font/render_font_image.h"

namespace tavelin::gui {

namespace {

struct NamedColor {
    const char* name;
    QRgb rgb;
};
// The sixteen colours a font dialog offers.
constexpr NamedColor kColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

// Row order matters: StyleRow and Choice read a row as bold×2 + italic, so 0 is Regular, 1 Italic,
// 2 Bold and 3 Bold Italic.
const char* const kStyleNames[] = {"Regular", "Italic", "Bold", "Bold Italic"};

QString ScriptName(std::uint8_t charset) {
    // A charset with no known script is shown as its number.
    const Script* script = ScriptOf(charset);
    return script ? QString::fromUtf8(script->displayName) : QString::number(charset);
}

// The sample is shown in the character set picked for it when a profile takes that set.
const CharsetProfile& SampleProfile(const CharsetProfile& download, std::uint8_t charset) {
    // Uses the download's own profile if it accepts the charset, else the first profile in
    // Profiles that does, else the download's profile anyway.
    if (AcceptsCharset(download, charset)) return download;
    for (const auto& profile : Profiles)
        if (AcceptsCharset(profile, charset)) return profile;
    return download;
}

// Ink black on white, one pixel a dot.
QImage ToImage(const SampleBits& bits) {
    // Colour index 0 is white and 1 is black; fill(0) paints it all white before the inked dots
    // are set to 1.
    QImage image(bits.width, bits.height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            if (bits.Ink(x, y)) image.setPixel(x, y, 1);
    return image;
}

int StyleRow(const FontStyle& style) {
    // For example, bold italic gives 2 + 1 = 3, the "Bold Italic" row.
    return (style.bold ? 2 : 0) + (style.italic ? 1 : 0);
}

QPixmap Swatch(QRgb rgb) {
    QPixmap swatch(16, 12);
    swatch.fill(QColor::fromRgb(rgb));
    return swatch;
}

QString SetName(const CharsetProfile& profile) {
    return QString::fromUtf8(profile.Name);
}

// Stops a background drawing: the renderer lets a gauge's exception out.
class StopGauge final : public Gauge {
  public:
    // Thrown out of the renderer and caught by the counting thread's catch-all.
    struct Stopped {};
    explicit StopGauge(const std::atomic<bool>& stop) : stop_(stop) {}

  protected:
    void Changed() override {
        // Once the flag is set, the next Changed throws and unwinds the rendering.
        if (stop_.load()) throw Stopped{};
    }

  private:
    const std::atomic<bool>& stop_;
};

}  // namespace

FontChooser::FontChooser(QWidget* parent, const FontSettings& start, int minSize, int maxSize,
                         const CharsetProfile& profile)
    : QDialog(parent), profile_(profile), cellSize_(std::clamp(start.pointSize, minSize, maxSize)) {
    setObjectName("FontChooser");
    setWindowTitle("Font");

    families_ = new QListWidget(this);
    families_->setObjectName("familyList");
    cellFamilies_ = ListCellFamilies();
    for (const auto& family : cellFamilies_)
        families_->addItem(QString::fromStdString(family.family));
    styles_ = new QListWidget(this);
    styles_->setObjectName("styleList");
    for (const char* name : kStyleNames) styles_->addItem(name);
    sizes_ = new QListWidget(this);
    sizes_->setObjectName("sizeList");
    for (int size = minSize; size <= maxSize; ++size) sizes_->addItem(QString::number(size));
    sizes_->setCurrentRow(cellSize_ - minSize);

    auto* effects = new QGroupBox("Effects", this);
    strikeout_ = new QCheckBox("Strikeout", effects);
    strikeout_->setObjectName("strikeoutBox");
    underline_ = new QCheckBox("Underline", effects);
    underline_->setObjectName("underlineBox");
    colors_ = new QComboBox(effects);
    colors_->setObjectName("colorBox");
    // Each item's data is the RGB value without alpha, which the start colour is matched against
    // below.
    for (const auto& c : kColors)
        colors_->addItem(Swatch(c.rgb), c.name, QVariant::fromValue(c.rgb));
    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(strikeout_);
    effectsLayout->addWidget(underline_);
    effectsLayout->addWidget(new QLabel("Color:", effects));
    effectsLayout->addWidget(colors_);

    auto* sampleBox = new QGroupBox("Sample", this);
    sampleText_ = new QLineEdit(QString::fromStdString(SampleText(profile)), sampleBox);
    sampleText_->setObjectName("sampleText");
    sampleText_->setToolTip("Type what your labels will print; it is drawn as the printer's dots");
    sampleView_ = new QLabel(sampleBox);
    sampleView_->setObjectName("sample");
    sampleView_->setAlignment(Qt::AlignCenter);
    sampleView_->setMinimumSize(300, 80);
    auto* textLabel = new QLabel("&Text:", sampleBox);
    textLabel->setBuddy(sampleText_);  // Alt+T types into the sample
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(textLabel);
    textRow->addWidget(sampleText_);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sampleLayout->addLayout(textRow);
    sampleLayout->addWidget(sampleView_);

    fit_ = new QLabel(this);
    fit_->setObjectName("fitCounts");
    notice_ = new QLabel(this);
    notice_->setObjectName("faceNotice");
    notice_->hide();

    scripts_ = new QComboBox(this);
    scripts_->setObjectName("scriptBox");

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Font:", this), 0, 0);
    grid->addWidget(new QLabel("Font style:", this), 0, 1);
    grid->addWidget(new QLabel("Size:", this), 0, 2);
    grid->addWidget(families_, 1, 0);
    grid->addWidget(styles_, 1, 1);
    grid->addWidget(sizes_, 1, 2);
    grid->addWidget(effects, 2, 0);
    grid->addWidget(sampleBox, 2, 1, 1, 2);
    grid->addWidget(new QLabel("Script:", this), 3, 1);
    grid->addWidget(scripts_, 3, 2);
    grid->addWidget(fit_, 4, 0, 1, 3);
    grid->addWidget(notice_, 5, 0, 1, 3);
    grid->addWidget(buttons_, 6, 0, 1, 3);
    families_->setMinimumWidth(220);
    sizes_->setMaximumWidth(80);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);

    // The start state, then the reactions; the sample is drawn once all is in place. A face
    // that cannot serve the set gives way to one that can, and the user is told.
    const QString better = ServingStart(start.face);
    if (!better.isEmpty()) {
        notice_->setText(QString("%1 does not serve %2; the chooser opened on %3, which does.")
                             .arg(start.face, SetName(profile), better));
        notice_->show();
    }
    SelectFamily(better.isEmpty() ? start.face : better);
    styles_->setCurrentRow(StyleRow(start.style));
    strikeout_->setChecked(start.style.strikeout);
    underline_->setChecked(start.style.underline);
    // rgb() carries the alpha in its top byte. The mask drops it, so opaque red 0xFFFF0000 matches
    // the "Red" item, 0xFF0000. A colour that matches nothing gets an added "Custom" item.
    const int color = colors_->findData(QVariant::fromValue(start.color.rgb() & 0xFFFFFFu));
    if (color >= 0) {
        colors_->setCurrentIndex(color);
    } else {
        colors_->addItem(Swatch(start.color.rgb()), "Custom",
                         QVariant::fromValue(start.color.rgb() & 0xFFFFFFu));
        colors_->setCurrentIndex(colors_->count() - 1);
    }
    // The start charset is the fallback if the face lacks every set the profile accepts.
    FillScripts(start.charset);

    connect(families_, &QListWidget::currentRowChanged, this, [this] {
        // The current script is passed as the fallback, so the pick carries over when the new face
        // has it. FillScripts blocks scripts_'s signals, so the sample and fit are updated here
        // explicitly.
        FillScripts(static_cast<std::uint8_t>(scripts_->currentData().toInt()));
        UpdateSample();
        UpdateFit();
    });
    connect(styles_, &QListWidget::currentRowChanged, this, [this] {
        UpdateSample();
        UpdateFit();
    });
    connect(strikeout_, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    connect(underline_, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    connect(colors_, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    connect(scripts_, &QComboBox::currentIndexChanged, this, [this] {
        UpdateSample();
        UpdateFit();
    });
    connect(sampleText_, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    // One draw and one count for the whole start state.
    UpdateSample();
    UpdateFit();
}

FontChooser::~FontChooser() {
    // The counting thread captures this and posts back to it, so it must be stopped and joined
    // before the dialog is destroyed.
    StopCounting();
}

QString FontChooser::ServingStart(const QString& face) {
    // Finds a listed family by FamilyNamesEqual, or null.
    const auto rowOf = [this](std::string_view name) -> const CellFamily* {
        for (const auto& family : cellFamilies_)
            if (FamilyNamesEqual(family.family, name)) return &family;
        return nullptr;
    };
    if (const CellFamily* given = rowOf(face.toStdString()); given && ServesSet(profile_, *given))
        return {};
    // The set's own default face first, then the list in its order.
    if (const CellFamily* own = rowOf(DefaultFaceName(profile_)); own && ServesSet(profile_, *own))
        return QString::fromStdString(own->family);
    for (const auto& family : cellFamilies_)
        if (ServesSet(profile_, family)) return QString::fromStdString(family.family);
    return {};
}

QString FontChooser::Notice() const {
    return notice_->text();
}

QString FontChooser::FitCounts() const {
    return fit_->text();
}

std::vector<std::uint8_t> FontChooser::EnabledCharsets() const {
    std::vector<std::uint8_t> enabled;
    // If the model is not a QStandardItemModel, no charset counts as enabled.
    const auto* model = qobject_cast<const QStandardItemModel*>(scripts_->model());
    for (int i = 0; i < scripts_->count(); ++i)
        if (model && model->item(i)->isEnabled())
            enabled.push_back(static_cast<std::uint8_t>(scripts_->itemData(i).toInt()));
    return enabled;
}

void FontChooser::StopCounting() {
    // The flag is cleared after the join, so the next thread starts without a stop pending.
    if (!counter_.joinable()) return;
    stopCounting_ = true;
    counter_.join();
    stopCounting_ = false;
}

void FontChooser::UpdateFit() {
    StopCounting();
    // A count already posted before the join can still arrive later. For example, a pick under
    // ticket 5 that arrives after ticket 6 finds counting_ at 6 and is dropped.
    const int ticket = ++counting_;
    cutCounted_ = false;
    lacking_.clear();
    const FontSettings choice = Choice();
    // With no family selected there is nothing to count; the label is cleared.
    if (choice.face.isEmpty()) {
        fit_->clear();
        return;
    }
    const ChosenFont font = ToChosenFont(choice);
    // A charset the profile does not accept gets the refusal text and no count.
    if (!AcceptsCharset(profile_, font.charset)) {
        fit_->setText(QString("%1 has no %2 script: a download refuses it.")
                          .arg(choice.face, SetName(profile_)));
        return;
    }
    try {
        // A FontError replaces the counts with its message, and no thread starts.
        const Coverage coverage = MeasureCoverage(profile_, font);
        lacking_ = coverage.missing.empty()
                       ? QString("Has every character of %1").arg(SetName(profile_))
                       : QString("Lacks %L1 of the %L2 characters of %3 (%4 %)")
                             .arg(coverage.Missing())
                             .arg(coverage.characters)
                             .arg(SetName(profile_))
                             .arg(100.0 * coverage.Missing() / coverage.characters, 0, 'f', 1);
    } catch (const FontError& e) {
        fit_->setText(QString::fromUtf8(e.what()));
        return;
    }
    fit_->setText(lacking_ + "; cut by the cell: counting...");
    // The whole set is drawn to count the cut glyphs: in the background, so the chooser stays
    // quick; a newer pick stops it.
    counter_ = std::thread([this, font, ticket, profile = &profile_, cell = cellSize_] {
        StopGauge gauge(stopCounting_);
        int cut = 0;
        try {
            // Any glyph that lost at least one dot to the cell counts as cut.
            const auto drawn = RenderFontImage(*profile, cell, font, gauge, 0, GlyphNotes::Keep);
            cut = static_cast<int>(
                std::count_if(drawn.glyphs.begin(), drawn.glyphs.end(),
                              [](const GlyphDrawn& g) { return g.lost.Total() > 0; }));
        } catch (...) {
            return;  // stopped, or the face cannot be drawn: the counts say so already
        }
        QMetaObject::invokeMethod(
            this,
            [this, ticket, cut] {
                if (ticket != counting_) return;
                cutCounted_ = true;
                // For example, a cut of 1 reads "1 glyph", and 3 reads "3 glyphs".
                fit_->setText(lacking_ + QString("; cut by the cell: %L1 %2")
                                             .arg(cut)
                                             .arg(cut == 1 ? "glyph" : "glyphs"));
            },
            Qt::QueuedConnection);
    });
}

bool FontChooser::SelectFamily(const QString& family) {
    // MatchFixedString is an exact, case-insensitive match. With no match, the current selection
    // stays as it was.
    const auto found = families_->findItems(family, Qt::MatchFixedString);
    if (found.isEmpty()) return false;
    families_->setCurrentItem(found.first());
    families_->scrollToItem(found.first());
    return true;
}

bool FontChooser::SelectCharset(std::uint8_t charset) {
    // Matched against the int data stored with each script item.
    const int at = scripts_->findData(QVariant::fromValue(int{charset}));
    if (at < 0) return false;
    scripts_->setCurrentIndex(at);
    return true;
}

std::vector<std::uint8_t> FontChooser::OfferedCharsets() const {
    std::vector<std::uint8_t> offered;
    for (int i = 0; i < scripts_->count(); ++i)
        offered.push_back(static_cast<std::uint8_t>(scripts_->itemData(i).toInt()));
    return offered;
}

void FontChooser::FillScripts(std::uint8_t fallback) {
    // The profile's character set when the face has it, so a fitting face is never refused;
    // else the one picked before, else the face's first.
    const QSignalBlocker quiet(scripts_);
    scripts_->clear();
    const int row = families_->currentRow();
    auto* model = qobject_cast<QStandardItemModel*>(scripts_->model());
    if (row >= 0)
        for (auto charset : cellFamilies_[static_cast<std::size_t>(row)].charsets) {
            scripts_->addItem(ScriptName(charset), QVariant::fromValue(int{charset}));
            // Only what the download's set accepts can be picked: anything else is refused.
            if (model)
                model->item(scripts_->count() - 1)->setEnabled(AcceptsCharset(profile_, charset));
        }
    const auto accepted = profile_.Accepted();
    // The predicate selects as it tests: the accepted sets are tried in order, and the first one
    // the face offers is kept. For example, with Big5 accepted and a face offering Western and
    // Big5, Big5 is selected. The fallback is tried only if none matched.
    if (std::none_of(accepted.begin(), accepted.end(), [this](auto c) { return SelectCharset(c); }))
        SelectCharset(fallback);
    // OK needs a family and at least one script.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(row >= 0 && scripts_->count() > 0);
}

FontSettings FontChooser::Choice() const {
    FontSettings choice;
    if (const auto* item = families_->currentItem()) choice.face = item->text();
    choice.charset = static_cast<std::uint8_t>(scripts_->currentData().toInt());
    choice.pointSize = cellSize_;
    choice.color = QColor::fromRgb(colors_->currentData().value<QRgb>());
    // No selected style row (-1) counts as row 0, Regular.
    const int row = std::max(0, styles_->currentRow());
    choice.style.bold = row >= 2;
    choice.style.italic = row % 2 == 1;
    choice.style.strikeout = strikeout_->isChecked();
    choice.style.underline = underline_->isChecked();
    return choice;
}

void FontChooser::UpdateSample() {
    const FontSettings choice = Choice();
    if (choice.face.isEmpty()) {
        sample_ = QImage();
        sampleView_->clear();
        return;
    }
    const ChosenFont font = ToChosenFont(choice);
    // The sample is drawn in a profile that accepts the picked charset, which need not be the
    // download's.
    const CharsetProfile& shown = SampleProfile(profile_, font.charset);
    SampleBits bits;
    try {
        bits = DrawText(shown, font, cellSize_, sampleText_->text().toStdString());
    } catch (const FontError& e) {
        sample_ = QImage();
        sampleView_->setText(QString::fromUtf8(e.what()));
        return;
    }
    sample_ = ToImage(bits);
    sampleView_->setToolTip(
        bits.outside ? QString("%1 of the characters typed are not in %2: they print nothing")
                           .arg(bits.outside)
                           .arg(SetName(shown))
                     : QString());
    if (sample_.isNull()) {
        sampleView_->clear();
        return;
    }
    // An integer zoom keeps the dots square and sharp. For example, width 96 gives 288/96 = 3,
    // while any width over 288 gives 1.
    const int zoom = std::max(1, 288 / std::max(1, sample_.width()));
    sampleView_->setPixmap(QPixmap::fromImage(sample_.scaled(sample_.size() * zoom)));
}

}  // namespace tavelin::gui
