#include "ui/ClipDrop.h"

#include "platform/FileSystem.h"

#include <QMimeData>
#include <QUrl>

namespace ui {

namespace {

// The path's bytes as the address escapes them. toLocalFile() would decode the escapes as
// UTF-8, so a name that is not UTF-8 would come back as another name, one that is not there.
std::string LocalPathBytes(const QUrl& url)
{
    QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A host is kept in the network form, "//host/path", as toLocalFile() gives it.
    if (const QString host = url.host(); !host.isEmpty())
        bytes.prepend("//" + host.toUtf8() + (bytes.startsWith('/') ? "" : "/"));
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace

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
    std::string path = LocalPathBytes(url);
    if (platform::IsFolder(path))
        return { { }, "A folder cannot be played: drop a clip file." };
    return { std::move(path), { } };
}

Qt::DropAction ClipDropAction(Qt::DropActions offered)
{
    if (offered.testFlag(Qt::CopyAction))
        return Qt::CopyAction;
    if (offered.testFlag(Qt::LinkAction))
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

} // namespace ui
