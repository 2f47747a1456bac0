#pragma once

#include "broadcaster/shell/ui/pluginhost/TfrmPluginConfig.h"

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace kelvo {

// What every relay settings page shares: its rows of labelled controls,
// the graph colour square and the private tick, and the error box of a
// failed mount-point list.
class TfrmRelayPage : public TfrmPluginConfig
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDefaultColor = 8404992; // 0xBBGGRR

    TfrmRelayPage(const QString& caption, QSize size, QWidget* parent = nullptr);

    void Load(IConfigDoc& section) override;

    QToolButton* colorSquare() const { return m_eColor; }
    std::uint32_t color() const { return m_color; }
    void setColor(std::uint32_t color);

protected:
    void addGroup(const QString& text);
    void addRow(const QString& label, QWidget* control);
    QLineEdit* addEdit(const char* name, const QString& label, const QString& text,
                       bool password = false);
    QSpinBox* addBitrate(const char* name, const QString& label);
    QComboBox* addMountList(const QString& label, bool editable);
    // The colour square and the private tick close every page.
    void addCommon(bool privateByDefault = false);

    // What every page writes after its own fields, in this order: colour,
    // server, format (skipped when empty), details and the private tick.
    void writeSummary(IConfigDoc& section, const QString& server, const QString& format,
                      const QString& details) const;
    void showError(const QString& text);

    // Calls the page's list filler when the drop-down is about to open.
    void fillOnDropDown(QComboBox* box, std::function<void()> fill);
    // Swallows every key of a mount list made here: its text changes only
    // by choosing an item.
    void takeNoKeys(QComboBox* box);

private:
    void chooseColor();

    QGridLayout* m_grid;
    int m_row = 0;
    QToolButton* m_eColor = nullptr;
    QCheckBox* m_eIsPrivate = nullptr;
    std::uint32_t m_color = kDefaultColor;
};

} // namespace kelvo
