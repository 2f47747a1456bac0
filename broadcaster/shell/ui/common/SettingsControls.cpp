/*
 * Builds the frameless controls the settings pages use and moves their values to and from a config
 * section. The loaders pass each control's current value as the default. Spin boxes carry two
 * dynamic properties that loadNumber() sets and saveNumber() reads. Through them, a stored number
 * the box cannot display is written back unchanged. settingsSpin() clears the stored text once the
 * value changes.
 */
#include "broadcaster/shell/ui/common/SettingsControls.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/common/StationDirectory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVariant>
#include <algorithm>
#include <cstdint>

namespace kelvo {
namespace {

// A stored number the spin box cannot show (out of its range, or no number),
// and the value the box showed for it instead.
constexpr char kStoredText[] = "kelvoStoredText";
constexpr char kShownValue[] = "kelvoShownValue";

} // namespace

QLineEdit* settingsEdit(QWidget* parent, const char* name, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFrame(false);
    return edit;
}

QLineEdit* passwordEdit(QWidget* parent, const char* name, const QString& text)
{
    QLineEdit* edit = settingsEdit(parent, name, text);
    maskAsPassword(edit);
    return edit;
}

void maskAsPassword(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

QCheckBox* settingsCheck(QWidget* parent, const char* name, const QString& caption, bool checked)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

QSpinBox* settingsSpin(QWidget* parent, const char* name, int minimum, int maximum, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setFrame(false);
    spin->setRange(minimum, maximum);
    // The initial value is set before the connection below exists, so it does not clear anything.
    spin->setValue(value);
    // A number the staff changed is theirs: what was stored is no longer kept.
    QObject::connect(spin, &QSpinBox::valueChanged, spin,
                     [spin] { spin->setProperty(kStoredText, QVariant()); });
    return spin;
}

QComboBox* settingsList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setFrame(false);
    list->addItems(items);
    return list;
}

QComboBox* genreList(QWidget* parent, const char* name, const QString& text)
{
    QComboBox* list = settingsList(parent, name, stationGenres());
    list->setEditable(true);
    // NoInsert keeps typed genres out of the drop-down while still accepting them as the current
    // text.
    list->setInsertPolicy(QComboBox::NoInsert);
    // On an editable box this sets the edit text even when it matches no genre in the list.
    list->setCurrentText(text);
    return list;
}

QLabel* settingsLabel(QWidget* parent, const QString& caption, const char* name)
{
    auto* label = new QLabel(caption, parent);
    // A null name leaves the object name empty.
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QString defaultDataTemplate()
{
    return QStringLiteral(
        "artist=#artist#&title=#title#&album=#album#&duration=#duration#&songtype=#songtype#&"
        "overlay=#overlay#&buycd=#buycd#&website=#website#&mmss=#mmss#&picture=#picture#");
}

void loadText(QLineEdit* edit, const IConfigDoc& section, const QString& key)
{
    edit->setText(section.ReadString(key, edit->text()));
}

void loadText(QComboBox* editableList, const IConfigDoc& section, const QString& key)
{
    editableList->setCurrentText(section.ReadString(key, editableList->currentText()));
}

void loadCheck(QAbstractButton* box, const IConfigDoc& section, const QString& key)
{
    box->setChecked(section.ReadBool(key, box->isChecked()));
}

void loadNumber(QSpinBox* spin, const IConfigDoc& section, const QString& key)
{
    // The raw text is read before clamping, so the comparison below can tell whether the box was
    // able to show it.
    const QString stored = section.ReadString(key, QString());
    // A missing key keeps the box's value. Example: with a range of 0..100 and a stored "250", the
    // box shows 100.
    spin->setValue(int(std::clamp<std::int64_t>(section.ReadInteger(key, spin->value()),
                                                spin->minimum(), spin->maximum())));
    // The box shows what it can; an untouched value is written back as stored,
    // never as the limit nobody chose.
    const bool shown = stored.isEmpty() || QString::number(spin->value()) == stored.trimmed();
    // The setValue() above fires valueChanged, which clears kStoredText on boxes built by
    // settingsSpin(). Setting the properties only afterwards is what keeps the stored text.
    // Examples: "250" shown as 100 is kept. " 42 " matches 42, so nothing is kept. "042" does not
    // match "42", so it is kept as "042".
    spin->setProperty(kStoredText, shown ? QVariant() : QVariant(stored));
    // Recording the value shown lets saveNumber() detect a change even on boxes that have no
    // valueChanged hook.
    spin->setProperty(kShownValue, spin->value());
}

void saveText(const QLineEdit* edit, IConfigDoc& section, const QString& key)
{
    section.WriteString(key, edit->text());
}

void saveText(const QComboBox* editableList, IConfigDoc& section, const QString& key)
{
    section.WriteString(key, editableList->currentText());
}

void saveCheck(const QAbstractButton* box, IConfigDoc& section, const QString& key)
{
    section.WriteBool(key, box->isChecked());
}

void saveNumber(const QSpinBox* spin, IConfigDoc& section, const QString& key)
{
    const QVariant stored = spin->property(kStoredText);
    // Continuing the example: a box still at 100 writes back "250". Changing it to 90 writes the
    // integer 90. Changing it and then returning to 100 writes 100, because the hook has already
    // cleared the stored text.
    if (stored.isValid() && spin->property(kShownValue).toInt() == spin->value())
        section.WriteString(key, stored.toString());
    else
        section.WriteInteger(key, spin->value());
}

} // namespace kelvo
