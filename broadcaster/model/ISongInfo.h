#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace kelvo {

// One song as the broadcaster knows it: an ordered list of name=value lines;
// names match without regard to case, an empty value deletes its line.
class ISongInfo
{
public:
    virtual ~ISongInfo() = default;

    virtual QString GetValue(const QString& name) const = 0;
    // The name of the line at a 0-based index.
    virtual QString GetName(int index) const = 0;
    virtual void SetValue(const QString& name, const QString& value) = 0;
    virtual int Count() const = 0;
    virtual void Clear() = 0;

    virtual std::int64_t GetID() const = 0;
    virtual QString GetFilename() const = 0;
    virtual QString GetArtist() const = 0;
    virtual QString GetTitle() const = 0;
    virtual QString GetAlbum() const = 0;
    virtual std::int64_t GetDuration() const = 0;
    virtual QString GetCombine() const = 0;

    virtual void SetID(std::int64_t id) = 0;
    virtual void SetFilename(const QString& fileName) = 0;
    virtual void SetArtist(const QString& artist) = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetAlbum(const QString& album) = 0;
    virtual void SetDuration(std::int64_t ms) = 0;
};

using SongInfoPtr = std::shared_ptr<ISongInfo>;

} // namespace kelvo
