/*
 * A modal question shown for an imported record the library does not hold. It shows the record's
 * artist and title in an edit and offers four answer buttons. Each button stores its answer and
 * closes the dialog. ask() fills the text, resets the answer, runs the dialog and returns the
 * stored answer, so closing the window without a button yields CancelCheck.
 */
#include "playlist_editor/ui/TImportQuesForm.h"

#include "platform/ui/DemoButton.h"
#include "playlist_editor/ui/DialogParts.h"

#include <QLabel>
#include <QLineEdit>

namespace kelvo::runorder {

TImportQuesForm::TImportQuesForm(QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Kelvo - Import"), {500, 150}, QColor(0x303030), mainWindow)
{
    setObjectName(QStringLiteral("ImportQuesForm"));
    auto* text = placeLabel(this,
                            QStringLiteral("Kelvo did not find the imported record in your "
                                           "database. What do you want to do?"),
                            {12, 10, 476, 36});
    text->setWordWrap(true);
    m_artistTitle = placeEdit(this, "EditArtistTitle", {12, 52, 476, 24}, true);
    using Answer = EditorDialogs::ImportAnswer;
    const struct
    {
        const char* name;
        const char* caption;
        Answer answer;
    } buttons[] = {
        {"VrDemoButtonAlter", "Alternative", Answer::Alternative},
        {"VrDemoButtonMark", "Leave Marked", Answer::LeaveMarked},
        {"VrDemoButtonDelete", "Delete", Answer::Delete},
        {"VrDemoButtonCancel", "Cancel Check", Answer::CancelCheck},
    };
    // The buttons sit 121 px apart, at x 12, 133, 254 and 375, so the last ends at 489 inside the
    // 500 px dialog.
    int x = 12;
    for (const auto& b : buttons) {
        auto* button = placeButton(this, b.name, QString::fromLatin1(b.caption), {x, 100, 114, 32});
        const Answer answer = b.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            // Only "Leave Marked" closes with Accepted. ask() ignores that result and returns
            // m_answer instead.
            done(answer == Answer::LeaveMarked ? Accepted : Rejected);
        });
        x += 121;
    }
}

EditorDialogs::ImportAnswer TImportQuesForm::ask(const QString& artistTitle)
{
    m_artistTitle->setText(artistTitle);
    // The same dialog object is reused for each record, so the last record's answer must not carry
    // over when the dialog is closed another way.
    m_answer = EditorDialogs::ImportAnswer::CancelCheck;
    exec();
    return m_answer;
}

} // namespace kelvo::runorder
