#pragma once

#include <QPushButton>

namespace kelvo {

// The dark push button of the skinned windows; a power button carries a lamp
// that is lit while what it switches is on.
class SkinButton : public QPushButton
{
    Q_OBJECT
public:
    SkinButton(const QString& objectName, const QString& caption, bool hasLamp, QWidget* parent);

    void setLit(bool lit);
    bool isLit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hasLamp;
    bool m_lit = false;
};

} // namespace kelvo
