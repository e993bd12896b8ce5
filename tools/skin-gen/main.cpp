// skin-gen <outdir>: paints the viewer's skin picture and button glyphs and writes the
// window region data, all reproducibly (no randomness), into outdir.

#include "Glyphs.h"
#include "Outline.h"
#include "SkinPicture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

bool Save(const QImage& image, const QString& path)
{
    if (image.format() != QImage::Format_Indexed8 || image.colorCount() > 256
        || !image.save(path, "PNG")) {
        std::fprintf(stderr, "skin-gen: cannot write %s\n", qPrintable(path));
        return false;
    }
    // The PNG writer keeps Indexed8 as a palette image; make sure it did.
    if (QImage(path).format() != QImage::Format_Indexed8) {
        std::fprintf(stderr, "skin-gen: %s was not saved with a palette\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the brand plate
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin-gen <outdir>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "skin-gen: cannot create %s\n", argv[1]);
        return 1;
    }

    const skingen::Outline outline = skingen::WindowOutline();
    bool ok = Save(skingen::PaintSkin(outline), out.filePath("skin.png"));
    ok = Save(skingen::PaintGlyph(skingen::Glyph::Quit), out.filePath("glyph_quit.png")) && ok;
    ok = Save(skingen::PaintGlyph(skingen::Glyph::Open), out.filePath("glyph_open.png")) && ok;
    ok = Save(skingen::PaintGlyph(skingen::Glyph::Previous), out.filePath("glyph_prev.png")) && ok;
    ok = Save(skingen::PaintGlyph(skingen::Glyph::Next), out.filePath("glyph_next.png")) && ok;

    QFile region(out.filePath("mask2.bin"));
    const QByteArray blob = skingen::RegionBlob(skingen::BandRectangles(outline));
    if (!region.open(QIODevice::WriteOnly) || region.write(blob) != blob.size()) {
        std::fprintf(stderr, "skin-gen: cannot write %s\n", qPrintable(region.fileName()));
        ok = false;
    }
    return ok ? 0 : 1;
}
