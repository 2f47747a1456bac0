#pragma once

#include "studio_common/TmoxUrl.h"
#include "studio_common/ui/StudioDialog.h"

#include <vector>

class QVBoxLayout;

namespace kelvo {

// The about dialog. Ledgerton shows the full form ("About Kelvo", five
// links, centred on the screen, dragged by a left press on its panel);
// Wirrel and Tessaly show the reduced one ("Kelvo Quick Help", four links,
// centred on their main window, fixed in place). A link opens its address
// and leaves the dialog open.
class TFormHelp final : public StudioDialog
{
    Q_OBJECT
public:
    enum class Variant
    {
        Full,
        Reduced
    };

    // opener: the program that opens addresses (the desktop's, normally).
    TFormHelp(Variant variant, QWidget* mainWindow,
              const QString& opener = QString::fromLatin1(TmoxUrl::kDefaultOpener));

    // The address behind a link label ("Label3" ...); empty when there is none.
    QString urlOf(const QString& labelName) const;

private:
    struct Link
    {
        QString labelName;
        TmoxUrl url;
    };
    void openLink(const TmoxUrl& url);
    void addLinks(QVBoxLayout* panel, QWidget* display, bool full, const QString& opener);

    std::vector<Link> m_links;
};

} // namespace kelvo
