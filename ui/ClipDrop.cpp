#include "ui/ClipDrop.h"

#include "platform/FileSystem.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace ui {

bool CarriesAddresses(const QMimeData& data) { return data.hasUrls() && !data.urls().isEmpty(); }

ClipDrop ReadClipDrop(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1)
        return { { }, "Drop one clip file at a time." };
    const QUrl& url = urls.front();
    if (!url.isLocalFile())
        return { { }, "Only clip files on this computer can be played: " +
                          url.toDisplayString().toStdString() };
    const QByteArray bytes = QFile::encodeName(url.toLocalFile());
    std::string path(bytes.constData(), size_t(bytes.size()));
    if (platform::IsFolder(path))
        return { { }, "A folder cannot be played: drop a clip file." };
    return { std::move(path), { } };
}

} // namespace ui
