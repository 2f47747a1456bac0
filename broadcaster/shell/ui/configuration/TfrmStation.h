#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/directory/StationLookup.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace kelvo {

// The station's listing at the directory service. The registered short
// name is chosen from the member's stations, which the service is asked for
// each time the list drops down.
class TfrmStation final : public QFrame
{
    Q_OBJECT
public:
    TfrmStation(StationLookup lookup, const QString& website, QWidget* parent = nullptr);
    // The member section is kept for the lookup's login.
    void Load(IConfigDoc& station, ConfigDocPtr member);
    void Save(IConfigDoc& station);

    QComboBox* eShortNameID() const { return m_eShortNameID; }
    void eShortNameIDDropDown();

private:
    void showLookup(const StationLookup::Answer& answer);
    QLineEdit* addEdit(const char* name, const QString& text, int maxLength = 32767);

    StationLookup m_lookup;
    ConfigDocPtr m_member;
    QLineEdit* m_eName;
    QLineEdit* m_eDescription;
    QComboBox* m_eGenre1;
    QComboBox* m_eGenre2;
    QComboBox* m_eGenre3;
    QLineEdit* m_eWebsite;
    QLineEdit* m_eEmail;
    QLineEdit* m_eICQ;
    QLineEdit* m_eAIM;
    QCheckBox* m_eTouchZorvel;
    QComboBox* m_eShortNameID;
    QLabel* m_lbInfo;
};

} // namespace kelvo
