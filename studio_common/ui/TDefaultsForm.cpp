/*
 * Builds the fade-defaults dialog and moves values between it and the host. Three LedNumbers, each
 * stepped by a spinner, sit in a grid from valueGrid, with a slider tied both ways to the drop
 * value. All of them start at the default-constructed FadeDefaults. showValues stores and shows
 * the engine's values. Each show then reads the defaults file through readFadeDefaults, with the
 * stored values as fallback, and shows the result or an error box; values() reads the three
 * numbers back.
 */
#include "studio_common/ui/TDefaultsForm.h"

#include "platform/core/Error.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/LedNumber.h"
#include "platform/ui/LedSlider.h"
#include "platform/ui/Spinner.h"
#include "studio_common/ui/KelvoLogo.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// The title shows as two lines in a bold font at 85 percent of the label's size: a 10-point font
// becomes 8.5 points.
QLabel* titleLabel(const QString& first, const QString& second, QWidget* parent)
{
    auto* label = new QLabel(first + QLatin1Char('\n') + second, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The three values in rows, each with its title and spinner, the drop's
// slider below them.
struct ValueRow
{
    const char* first;
    const char* second;
    LedNumber* display;
    Spinner* spinner;
};

// Each row goes to its own grid row: title in column 0, number in 1, spinner in 2. The slider
// spans all three columns of the row after the last; with the three rows given it lands in row 3.
QGridLayout* valueGrid(std::initializer_list<ValueRow> rows, LedSlider* slider, QWidget* parent)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(14);
    int row = 0;
    for (const ValueRow& r : rows) {
        grid->addWidget(
            titleLabel(QString::fromLatin1(r.first), QString::fromLatin1(r.second), parent), row,
            0);
        // Every number gets the same 54 by 30 size, whether it shows two digits or three, so the
        // columns line up.
        r.display->setFixedSize(54, 30);
        grid->addWidget(r.display, row, 1);
        grid->addWidget(r.spinner, row, 2);
        ++row;
    }
    grid->addWidget(slider, row, 0, 1, 3);
    return grid;
}

} // namespace

TDefaultsForm::TDefaultsForm(const QString& fileName, const QString& saveButtonName,
                             QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Default Settings"), QSize(270, 321), QColor(0x2F2F2F),
                   mainWindow),
      m_fileName(fileName)
{
    setObjectName(QStringLiteral("DefaultsForm"));
    // Only the starting values are taken from it; showValues and LoadDefaults replace them later.
    const FadeDefaults design;
    m_manFade = new LedNumber(2, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax,
                              design.manFade, this);
    m_manFade->setObjectName(QStringLiteral("ManFade"));
    m_dropFade = new LedNumber(2, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax,
                               design.dropFade, this);
    m_dropFade->setObjectName(QStringLiteral("DropFade"));
    m_drop = new LedNumber(3, FadeDefaults::kDropMin, FadeDefaults::kDropMax, design.drop, this);
    m_drop->setObjectName(QStringLiteral("Drop"));
    m_slider = new LedSlider(QStringLiteral("VrScrollBarDrop"), Qt::Horizontal,
                             FadeDefaults::kDropMin, FadeDefaults::kDropMax, design.drop, this);

    auto* spinner1 = new Spinner(QStringLiteral("VrSpinner1"), this);
    auto* spinner2 = new Spinner(QStringLiteral("VrSpinner2"), this);
    auto* spinner3 = new Spinner(QStringLiteral("VrSpinner3"), this);
    connect(spinner1, &Spinner::downClick, this, [this] { m_manFade->step(1); });
    connect(spinner1, &Spinner::upClick, this, [this] { m_manFade->step(-1); });
    connect(spinner2, &Spinner::downClick, this, [this] { m_dropFade->step(1); });
    connect(spinner2, &Spinner::upClick, this, [this] { m_dropFade->step(-1); });
    connect(spinner3, &Spinner::downClick, this, [this] { m_drop->step(1); });
    connect(spinner3, &Spinner::upClick, this, [this] { m_drop->step(-1); });
    // With these two connections, moving either the drop number or the slider brings the other to
    // the same value.
    connect(m_drop, &LedNumber::valueChanged, m_slider, &LedSlider::setValue);
    connect(m_slider, &LedSlider::valueChanged, m_drop, &LedNumber::setValue);

    QGridLayout* grid = valueGrid({{"MANUAL FADE", "OUT SECONDS", m_manFade, spinner1},
                                   {"DROP LEVEL", "OUT SECONDS", m_dropFade, spinner2},
                                   {"DROP DOWN", "PERCENTAGE", m_drop, spinner3}},
                                  m_slider, this);

    auto* save = new DemoButton(saveButtonName, QStringLiteral("Save and Exit"), this);
    save->setDefault(true);
    connect(save, &DemoButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(makeBrandHeader(this));
    layout->addStretch(1);
    layout->addLayout(grid);
    layout->addStretch(2);
    layout->addWidget(save);
}

FadeDefaults TDefaultsForm::values() const
{
    return FadeDefaults{m_manFade->value(), m_dropFade->value(), m_drop->value()};
}

void TDefaultsForm::showValues(const FadeDefaults& values)
{
    // Kept so each later LoadDefaults can hand these values to readFadeDefaults as its fallback.
    m_hostValues = values;
    display(values);
}

void TDefaultsForm::display(const FadeDefaults& values)
{
    m_manFade->setValue(values.manFade);
    m_dropFade->setValue(values.dropFade);
    m_drop->setValue(values.drop);
    // The slider is set here as well as through the drop number's signal.
    m_slider->setValue(values.drop);
}

void TDefaultsForm::LoadDefaults()
{
    // With no folder given, m_dataFolder is an empty QString and is passed on as it is.
    const std::optional<FadeDefaults> loaded =
        readFadeDefaults(m_dataFolder, m_fileName, m_hostValues);
    // With no value returned, the numbers keep what they showed: the host's values, or the
    // starting ones if showValues never ran.
    if (loaded)
        display(*loaded);
}

void TDefaultsForm::showEvent(QShowEvent* event)
{
    // The base placement runs first, so the dialog is centred before any error box opens over it.
    StudioDialog::showEvent(event);
    try {
        LoadDefaults();
    } catch (const Error& error) {
        // A thrown read skips display(), so the numbers keep what they showed and the dialog stays
        // open.
        QMessageBox::critical(this, windowTitle(), error.text());
    }
}

} // namespace kelvo
