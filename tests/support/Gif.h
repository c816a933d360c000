/*
 * Decodes an animated GIF with giflib into the frames a viewer would show. The whole file is read
 * at once, then every saved image is painted onto one canvas the size of the logical screen, so
 * pixels an image leaves out or marks transparent keep what earlier images put there. After each
 * image a copy of the canvas is stored with that image's delay. The loop flag comes from a
 * NETSCAPE2.0 application block. On any failure only the giflib error text is set, with no frames.
 */
#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <gif_lib.h>

/// An animated GIF decoded by giflib: every frame as it stands on the screen once drawn over
/// the ones before, and its time.
struct GifLeido {
    QString error; ///< empty when it was read
    QList<QImage> cuadros;
    QList<int> centesimas;
    bool bucle = false; ///< it asks to be played again and again
};

inline GifLeido leerGif(const QString &ruta)
{
    GifLeido leido;
    int codigo = 0;
    GifFileType *gif = DGifOpenFileName(ruta.toLocal8Bit().constData(), &codigo);
    if (!gif) {
        leido.error = QString::fromUtf8(GifErrorString(codigo));
        return leido;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        leido.error = QString::fromUtf8(GifErrorString(gif->Error));
        DGifCloseFile(gif, &codigo);
        return leido;
    }
    QImage pantalla(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
    const ColorMapObject *global = gif->SColorMap;
    auto color = [](const ColorMapObject *mapa, int i) {
        const GifColorType &c = mapa->Colors[i];
        return qRgb(c.Red, c.Green, c.Blue);
    };
    // The canvas starts in the global palette's background colour, or black when the file has no
    // global palette.
    pantalla.fill(global ? color(global, gif->SBackGroundColor) : qRgb(0, 0, 0));
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage &imagen = gif->SavedImages[k];
        for (int e = 0; e < imagen.ExtensionBlockCount; ++e) {
            const ExtensionBlock &b = imagen.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                QByteArray(reinterpret_cast<const char *>(b.Bytes), 11) == "NETSCAPE2.0")
                leido.bucle = true;
        }
        GraphicsControlBlock control{};
        // Presetting this lets every pixel be drawn, with a delay of 0, when an image has no
        // graphics control block.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, k, &control);
        const GifImageDesc &d = imagen.ImageDesc;
        const ColorMapObject *mapa = d.ColorMap ? d.ColorMap : global;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                // Raster indices are row-major within the image's own rectangle: in an image 4
                // wide, the pixel at x 2, y 1 is index 6.
                const int i = imagen.RasterBits[y * d.Width + x];
                if (i != control.TransparentColor)
                    pantalla.setPixel(d.Left + x, d.Top + y, color(mapa, i));
            }
        leido.cuadros.append(pantalla.copy());
        leido.centesimas.append(control.DelayTime);
    }
    DGifCloseFile(gif, &codigo);
    return leido;
}
