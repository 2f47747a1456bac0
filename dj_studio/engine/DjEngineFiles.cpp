// The files of the DJ studio: its defaults and the playlists that keep its
// slots.
#include "dj_studio/engine/DjEngine.h"
#include "platform/core/Error.h"
#include "studio_common/Notifier.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {

DjSlots DjEngine::currentSlots() const
{
    DjSlots cart;
    cart.cart = m_slots.records();
    cart.bed = m_bed.slot().record;
    return cart;
}

void DjEngine::applyRead(const DjSlots& cart)
{
    m_slots.setRecords(cart.cart);
    m_bed.setRecord(cart.bed);
}

void DjEngine::loadDefaults()
{
    const QString path = defaultsPath();
    if (QFileInfo::exists(path)) {
        try {
            const DjDefaultsRead read = readDjDefaults(path);
            m_settings = read.settings;
            if (!read.problems.isEmpty())
                m_pendingReports << read.problems;
            if (read.hasSlots) {
                applyRead(read.cart);
                m_slotRotation = read.slotRotation;
            }
        } catch (const Error& error) {
            m_pendingReports << error.text();
        }
        m_bed.setSlider(m_settings.drop * 10);
    } else {
        m_settings = DjSettings();
        m_bed.setSlider(m_settings.drop * 10);
    }
}

void DjEngine::saveDefaults()
{
    try {
        writeDjDefaults(defaultsPath(), m_settings, currentSlots(), m_slotRotation);
    } catch (const Error& error) {
        m_notifier.error(error.text());
    }
}

bool DjEngine::loadPlaylist(const QString& path)
{
    if (anyPlayerPlays())
        return false;
    try {
        applyRead(readDjPlaylist(path));
    } catch (const Error& error) {
        m_notifier.error(error.text());
        return false;
    }
    return true;
}

bool DjEngine::savePlaylist(const QString& path)
{
    if (anyPlayerPlays())
        return false;
    try {
        writeDjPlaylist(path, currentSlots());
    } catch (const Error& error) {
        m_notifier.error(error.text());
        return false;
    }
    return true;
}

} // namespace kelvo
