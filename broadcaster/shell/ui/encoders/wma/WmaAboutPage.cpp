/*
 * Shows a static "About" page: two word-wrapped notice labels stacked at the top.
 */
#include "broadcaster/shell/ui/encoders/wma/WmaAboutPage.h"

#include "broadcaster/shell/ui/common/SettingsControls.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {

WmaAboutPage::WmaAboutPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsAbout"));
    auto* layout = new QVBoxLayout(this);
    const QString lines[] = {
        QStringLiteral("Powered by Windows Media Technology. Supports advanced Windows Media 9 "
                       "functionality."),
        QStringLiteral("Windows and Windows Media are registered trademarks of Microsoft.")};
    for (const QString& line : lines) {
        QLabel* label = settingsLabel(this, line);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    // Keeps the labels at the top when the page is taller than their text.
    layout->addStretch();
}

} // namespace kelvo
