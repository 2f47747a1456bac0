/*
 * Builds the insert-event dialog: a read-only field showing the chosen library item, and three
 * slider-and-LED pairs for the playlist hour, minute and second. The item comes from the pick
 * callback, and the time is read back as one count of seconds. Nothing here resets either value,
 * so both carry over to the next showing; setTime lets a caller preset the time.
 */
#include "playlist_editor/ui/TEventForm.h"

#include "platform/ui/DemoButton.h"
#include "platform/ui/LedNumber.h"
#include "platform/ui/LedSlider.h"
#include "playlist_editor/ui/DialogParts.h"

#include <QLineEdit>

namespace kelvo::runorder {

TEventForm::TEventForm(std::function<std::optional<AudioItem>()> pick, QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Kelvo - Insert Event"), {460, 250}, QColor(0x303030),
                   mainWindow),
      m_pick(std::move(pick))
{
    setObjectName(QStringLiteral("EventForm"));
    m_eventText = placeEdit(this, "EditEvent1", {12, 12, 300, 24}, true);
    connect(
        placeButton(this, "VrDemoButtonEvent", QStringLiteral("Select Event"), {322, 10, 126, 28}),
        &QPushButton::clicked, this, [this] { VrDemoButtonEventClick(); });
    // Parallel arrays with one entry per slider row, in the order hour, minute, second.
    const char* sliders[] = {"VrScrollBarHour", "VrScrollBarMinute", "VrScrollBarSecond"};
    const char* numbers[] = {"VrNumHour", "VrNumMinute", "VrNumSecond"};
    const char* captions[] = {"Insert Event at Playlist Hour", "Insert Event at Playlist Minute",
                              "Insert Event at Playlist Second"};
    const int maxima[] = {23, 59, 59};
    // Rows sit 50 pixels apart starting at y 50; each LED follows its slider through valueChanged,
    // so setTime also updates the readouts.
    for (std::size_t i = 0; i < 3; ++i) {
        const int y = 50 + int(i) * 50;
        placeLabel(this, QString::fromLatin1(captions[i]), {12, y, 260, 16});
        auto* slider =
            new LedSlider(QString::fromLatin1(sliders[i]), Qt::Horizontal, 0, maxima[i], 0, this);
        slider->setGeometry(12, y + 18, 330, 22);
        auto* number = new LedNumber(2, 0, maxima[i], 0, this);
        number->setObjectName(QString::fromLatin1(numbers[i]));
        number->setGeometry(352, y + 12, 60, 30);
        connect(slider, &QSlider::valueChanged, number, &LedNumber::setValue);
        m_sliders[i] = slider;
        m_numbers[i] = number;
    }
    connect(placeButton(this, "VrDemoButtonInsert", QStringLiteral("Insert Event"),
                        {212, 210, 116, 30}),
            &QPushButton::clicked, this, [this] { accept(); });
    connect(placeButton(this, "VrDemoButtonCancel", QStringLiteral("Cancel"), {336, 210, 112, 30}),
            &QPushButton::clicked, this, [this] { reject(); });
}

int TEventForm::seconds() const
{
    // For example, 1 h 02 min 05 s gives 3600 + 120 + 5 = 3725.
    return m_sliders[0]->value() * 3600 + m_sliders[1]->value() * 60 + m_sliders[2]->value();
}

void TEventForm::setTime(int hour, int minute, int second)
{
    m_sliders[0]->setValue(hour);
    m_sliders[1]->setValue(minute);
    m_sliders[2]->setValue(second);
}

void TEventForm::VrDemoButtonEventClick()
{
    const std::optional<AudioItem> picked = m_pick();
    // A cancelled pick keeps the previous event and its text.
    if (!picked)
        return;
    m_event = *picked;
    m_eventText->setText(m_event.artist + QStringLiteral(" - ") + m_event.title);
}

} // namespace kelvo::runorder
