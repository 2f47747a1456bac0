#pragma once

#include <QWidget>

namespace kelvo {

// The "About" page of the Windows Media settings: the technology's notice.
class WmaAboutPage : public QWidget
{
    Q_OBJECT
public:
    explicit WmaAboutPage(QWidget* parent);
};

} // namespace kelvo
