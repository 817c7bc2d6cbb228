#pragma once
// The formats Qt's image plugins do not read (Photoshop, HEIF/AVIF, every kind of Targa) are decoded
// by ImageMagick from memory with the coder named explicitly, so a file's content can never choose
// another of ImageMagick's many coders.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace tavorin {

// coder: "PSD", "PSB", "HEIC", "AVIF", "TGA" or "DIB". The first image of the file (for a Photoshop file
// the flattened composite) as Format_ARGB32; a null image and the cause in *error on failure.
QImage magick_decode(const QByteArray& data, const char* coder, QString* error);

}  // namespace tavorin
