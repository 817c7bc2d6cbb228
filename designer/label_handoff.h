#pragma once
// What the designer hands to the sticker library: the checks that block a hand-off, the PNG in
// label_builder_images, the design as one-line JSON; and the picture export of a design.
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "designer/label_design.h"

namespace tavorin {

inline const QString LABEL_BUILDER_IMAGES_DIR = QStringLiteral("label_builder_images");
inline constexpr int SAFE_NAME_MAX = 40;
inline constexpr int HANDOFF_HEX_DIGITS = 6;

// Every character that is not a letter or digit (any script), "_" or "-" becomes "_"; cut to the
// first 40 code points, so a character outside the BMP is never split.
QString handoff_safe_name(const QString& name);
// The first six hex digits of a random version-4 UUID, lower case.
QString handoff_hex6();

// _validate: "The label has no elements." alone for an empty design, else one line per Code 128 or
// QR element with empty or blank content, in list order.
QStringList handoff_problems(const LabelDesign& d);

// The design JSON as Python's json.dumps(obj, ensure_ascii=False) writes it: one line, ", " and ": "
// separators, non-ASCII characters as themselves.
std::string one_line_json(const ojson& j);

// Writes the rendered label as an RGB PNG into <data_dir>/label_builder_images under
// <safe name>_<hex6>.png, creating the folder. Never replaces an existing file: a taken name is
// reserved anew with other digits. Returns the path; throws std::runtime_error with the reason.
QString write_handoff_png(const QImage& label, const QString& data_dir, const QString& name,
                          const std::function<QString()>& hex6 = handoff_hex6);

// The suggested file name of the picture export: the safe name, or "label" when that is empty.
QString export_file_stem(const QString& design_name);
// Writes the picture in the format the path's extension names (JPEG for .jpg/.jpeg, PNG for .png ...);
// throws std::runtime_error with the reason, an extension that names no picture format included.
void export_label_image(const QImage& label, const QString& path);

}  // namespace tavorin
