#pragma once

#include <QDialog>

class QLineEdit;

namespace kelvo {

namespace ledgerton {

// "Search and Replace": the two texts and a warning; OK goes on.
class TSearchDlg final : public QDialog
{
    Q_OBJECT
public:
    TSearchDlg(const QString& search, const QString& replacement, QWidget* parent);

    QString searchText() const;
    QString replaceText() const;

private:
    QLineEdit* m_search;
    QLineEdit* m_replace;
};

} // namespace ledgerton

} // namespace kelvo
