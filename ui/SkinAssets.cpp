/*
 * Loads images, blobs and the icon from Qt resources; each loader calls EnsureResources first,
 * because a resource path resolves only after registration.
 */
#include "ui/SkinAssets.h"

#include <QFile>

// Resources in a static library must be registered by hand.
static void InitSkinResources()
{
#ifdef REELMOND_HAS_SKIN_RESOURCES
    Q_INIT_RESOURCE(assets);
#endif
    Q_INIT_RESOURCE(window_icons);
}

namespace ui {

namespace {
void EnsureResources()
{
    // A local static is initialised once, even under concurrent calls; the comma supplies a value,
    // as InitSkinResources returns none.
    static const bool done = (InitSkinResources(), true);
    (void)done;
}
} // namespace

QImage LoadSkinImage(const QString& resource)
{
    EnsureResources();
    return QImage(resource);
}

QByteArray LoadSkinBlob(const QString& resource)
{
    EnsureResources();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return { };
    return file.readAll();
}

QIcon LoadWindowIcon()
{
    EnsureResources();
    QIcon icon;
    for (const int size : { 16, 32, 48, 64 })
        icon.addFile(QStringLiteral(":/icon/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace ui
