#pragma once
// The search text of the stickers made in the designer: what their Code 128 and QR elements hold.
#include <QHash>
#include <QString>
#include <cstdint>

#include "core/sqlite_db.h"

namespace tavorin {

// Sticker id to the lower-cased barcode text of its design; stickers without such text have no entry.
using DesignBarcodeIndex = QHash<std::int64_t, QString>;

// The content of each "barcode128" and "qrcode" element, trimmed, empty ones dropped, in element order,
// joined by one blank and lower-cased. A text that is not a design gives an empty text, silently.
QString design_barcode_text(const QString& label_builder_data);

// Reads every sticker whose label_builder_data is set and not empty.
DesignBarcodeIndex read_design_barcode_index(Connection& conn);

}  // namespace tavorin
