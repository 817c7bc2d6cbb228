#pragma once
// Stickers and kits for the kit print roads, written with the sqlite3 CLI, images saved with QImage.
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/test_env.h"

namespace tavorin::test {

struct KitFixture {
  QString db;
  QString dir;  // where the sticker images go

  // A sticker with a new image (a black bar on white) and its printer, orientation and stored edits.
  std::int64_t sticker(const QString& name, const QString& printer, const QString& orientation = "portrait",
                       const QString& edits = "{}", QSize size = {200, 300}) {
    const QString path = dir + "/" + name + ".png";
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter(&img).fillRect(0, 0, size.width(), size.height() / 4, Qt::black);
    img.save(path);
    const QString id = sqlite3_cli(db, QStringLiteral("INSERT INTO stickers (name, image_path, printer, quantity, edits, "
                                                      "orientation) VALUES ('%1', '%2', '%3', 1, '%4', '%5'); "
                                                      "SELECT last_insert_rowid();")
                                           .arg(name, path, printer, edits, orientation));
    return id.toLongLong();
  }
  QString image_of(std::int64_t sticker_id) {
    return sqlite3_cli(db, QStringLiteral("SELECT image_path FROM stickers WHERE id = %1").arg(sticker_id));
  }
  // A kit with items (sticker id, quantity) in order; an empty barcode is stored as NULL.
  std::int64_t kit(const QString& name, const QString& barcode, bool locked,
                   const std::vector<std::pair<std::int64_t, int>>& items) {
    const QString code = barcode.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(barcode);
    QString sql = QStringLiteral("INSERT INTO kits (name, barcode, locked) VALUES ('%1', %2, %3);")
                      .arg(name, code).arg(locked ? 1 : 0);
    for (const auto& [sticker, qty] : items)
      sql += QStringLiteral("INSERT INTO kit_items (kit_id, sticker_id, quantity) SELECT max(id), %1, %2 FROM kits;")
                 .arg(sticker).arg(qty);
    sql += QStringLiteral("SELECT max(id) FROM kits;");
    return sqlite3_cli(db, sql).toLongLong();
  }
  QString history() {
    return sqlite3_cli(db, "SELECT printer || ' ' || quantity || ' ' || ifnull(sticker_id, '-') || ' ' || kit_name || "
                           "' ' || source FROM print_history ORDER BY id");
  }
};

}  // namespace tavorin::test
