#pragma once

#include "broadcaster/model/ISongInfo.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace kelvo {

class TSongInfo final : public ISongInfo
{
public:
    // Holds the ID, and with a file name also "filename" and a title made
    // of the name without its folder.
    TSongInfo(std::int64_t id, const QString& fileName);

    QString GetValue(const QString& name) const override;
    QString GetName(int index) const override;
    void SetValue(const QString& name, const QString& value) override;
    int Count() const override;
    void Clear() override;

    std::int64_t GetID() const override;
    QString GetFilename() const override;
    QString GetArtist() const override;
    QString GetTitle() const override;
    QString GetAlbum() const override;
    std::int64_t GetDuration() const override;
    QString GetCombine() const override;

    void SetID(std::int64_t id) override;
    void SetFilename(const QString& fileName) override;
    void SetArtist(const QString& artist) override;
    void SetTitle(const QString& title) override;
    void SetAlbum(const QString& album) override;
    void SetDuration(std::int64_t ms) override;

private:
    std::optional<qsizetype> find(const QString& name) const;
    std::int64_t integerOr(const QString& name, std::int64_t fallback) const;

    QStringList m_lines;
};

// A copy of every line of song, in order, to be kept after the call that told it.
std::unique_ptr<TSongInfo> CopySongInfo(const ISongInfo& song);

} // namespace kelvo
