#pragma once

#include "broadcaster/model/IConfigDoc.h"

#include <QFrame>

class QLineEdit;

namespace kelvo {

// The network service's member login; the password is never shown.
class TfrmMemberLogin final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kLongestUsername = 30;

    TfrmMemberLogin(const QString& signupAddress, QWidget* parent = nullptr);
    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

private:
    QLineEdit* m_eUsername;
    QLineEdit* m_ePassword;
};

} // namespace kelvo
